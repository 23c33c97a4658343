// The screen object: the primary display's full size in pixels, taskbar
// included (not the work area), and where a window centred on it stands.
#pragma once

#include <windows.h>

class TScreen {
public:
    int Width() const { return ::GetSystemMetrics(SM_CXSCREEN); }
    int Height() const { return ::GetSystemMetrics(SM_CYSCREEN); }
};

inline TScreen TheScreen;  // stateless: every call reads the system
inline TScreen* const Screen = &TheScreen;

// Left or top that centres an extent on a screen extent: the signed halving
// of the difference, truncating toward zero (-3 gives -1).
inline int CentredOffset(int screenExtent, int windowExtent) { return (screenExtent - windowExtent) / 2; }
