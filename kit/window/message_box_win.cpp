// Message boxes centred on the screen. A CBT hook sees the box when it is
// activated, after it has sized itself, and moves it to the centre. A quit
// request already waiting would end the box's own message loop at once, so
// the box would vanish unread: it is taken out of the queue while the box
// is shown and put back after.
#include "message_box.h"

#include "modal_windows.h"
#include "screen.h"
#include "text.h"
#include "win_handles.h"

namespace {

HHOOK centringHook = nullptr;
HWND centredBox = nullptr;  // the box already moved, so later activations leave it

LRESULT CALLBACK CentreBoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        ::GetClassNameW(box, cls, 16);
        if (box != centredBox && lstrcmpW(cls, L"#32770") == 0) {
            RECT r;
            ::GetWindowRect(box, &r);
            int x = CentredOffset(Screen->Width(), r.right - r.left);
            int y = CentredOffset(Screen->Height(), r.bottom - r.top);
            ::SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            centredBox = box;
        }
    }
    return ::CallNextHookEx(centringHook, code, wParam, lParam);
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, UINT type) noexcept {
    try {
        std::wstring wideText = Utf8ToWide(text);
        std::wstring wideCaption = Utf8ToWide(caption);
        HWND owner = ::GetActiveWindow();
        DisabledTaskWindows disabled(owner);
        MSG quit;
        const bool quitWaiting = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        HHOOK outer = centringHook;
        HWND outerBox = centredBox;
        int result;
        {
            UniqueHook hook(::SetWindowsHookExW(WH_CBT, CentreBoxHook, nullptr, ::GetCurrentThreadId()));
            centringHook = hook.Get();
            centredBox = nullptr;
            result = ::MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), type);
        }
        centringHook = outer;
        centredBox = outerBox;
        if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
        if (quitWaiting) ::PostQuitMessage(static_cast<int>(quit.wParam));
        return result;
    } catch (...) {
        return 0;  // out of memory for the texts: nothing can be shown
    }
}
