// The Windows handle kinds, each an instance of the one RAII owner.
#pragma once

#include <windows.h>

#include "handle.h"

// The release functions, as plain functions of one argument.
namespace win_release {
inline void Handle(HANDLE h) { ::CloseHandle(h); }
inline void RegKey(HKEY h) { ::RegCloseKey(h); }
inline void Module(HMODULE h) { ::FreeLibrary(h); }
inline void Find(HANDLE h) { ::FindClose(h); }
inline void GdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void Dc(HDC h) { ::DeleteDC(h); }
inline void ScreenDc(HDC h) { ::ReleaseDC(nullptr, h); }
inline void Hook(HHOOK h) { ::UnhookWindowsHookEx(h); }
inline void LocalMemory(void* p) { ::LocalFree(p); }
}  // namespace win_release

using UniqueFile = UniqueHandle<HANDLE, win_release::Handle, -1>;      // invalid: INVALID_HANDLE_VALUE
using UniqueKernelHandle = UniqueHandle<HANDLE, win_release::Handle>;  // mutex, process, event: invalid null
using UniqueRegKey = UniqueHandle<HKEY, win_release::RegKey>;
using UniqueModule = UniqueHandle<HMODULE, win_release::Module>;  // a module loaded as data or code
using UniqueFind = UniqueHandle<HANDLE, win_release::Find, -1>;   // a directory listing
using UniqueGdiObject = UniqueHandle<HGDIOBJ, win_release::GdiObject>;
using UniqueDc = UniqueHandle<HDC, win_release::Dc>;
using UniqueScreenDc = UniqueHandle<HDC, win_release::ScreenDc>;  // the whole screen's DC, from GetDC(nullptr)
using UniqueHook = UniqueHandle<HHOOK, win_release::Hook>;
template <typename T>
using UniqueLocalMemory = UniqueHandle<T, win_release::LocalMemory>;  // LocalAlloc'd, as by CommandLineToArgvW

// BeginPaint for one WM_PAINT, EndPaint when it goes.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &paint_)) {}
    ~PaintScope() { ::EndPaint(hwnd_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT paint_;
    HDC dc_;
};

// An object selected into a device context; the one it displaced is
// selected back when this goes, so the object can then be deleted.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_) ::SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
