// Reading windows and screen pixels of another process, and posting input.
#include "ui_probe.h"

#include <algorithm>
#include <thread>

#include "win_handles.h"

// ready is checked before the deadline, so a condition that already holds returns true even with a
// zero timeout, and one more check follows the last sleep.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16 ms and then stay at 16 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

bool Settle(HWND window) {
    // These statics are set once per driver process, and the DLL stays loaded for every later
    // hook.
    static const HMODULE hooks = ::LoadLibraryW(L"setup_hooks.dll");
    static const auto signalMarker =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(hooks, "SignalMarker")));
    static const UINT marker = ::RegisterWindowMessageW(L"UPDATER_TEST_MARKER");
    if (!signalMarker) return false;
    DWORD pid = 0;
    const DWORD tid = ::GetWindowThreadProcessId(window, &pid);
    // The process is opened for SYNCHRONIZE so the wait also ends if SETUP exits before the marker
    // comes.
    UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    UniqueKernelHandle marked(::CreateEventW(nullptr, TRUE, FALSE, L"UPDATER_TEST_MARKED"));
    if (!tid || !process || !marked) return false;
    // The hook is set on that thread before the marker is posted, so the hook sees the marker.
    UniqueHook hook(::SetWindowsHookExW(WH_GETMESSAGE, signalMarker, hooks, tid));
    if (!hook || !::PostThreadMessageW(tid, marker, 0, 0)) return false;
    const HANDLE either[] = {marked.Get(), process.Get()};
    // When both handles are signalled, the lowest index is reported, so a marked event counts as
    // true even if the process has also ended.
    return ::WaitForMultipleObjects(2, either, FALSE, static_cast<DWORD>(kPatience.count())) == WAIT_OBJECT_0;
}

namespace {

// EnumState carries the pid and the result vector into CollectTop through the LPARAM.
struct EnumState {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<EnumState*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid) s->found.push_back(hwnd);
    // Returning TRUE keeps the enumeration going over every top-level window.
    return TRUE;
}

}  // namespace

std::vector<HWND> TopWindowsOf(DWORD pid) {
    EnumState s{pid, {}};
    ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool HasBox(DWORD pid, HWND except) {
    for (HWND hwnd : TopWindowsOf(pid))
        if (hwnd != except && ClassOf(hwnd) == L"#32770") return true;
    return false;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    // GetClassNameW returns 0 on failure, which gives an empty string.
    int n = ::GetClassNameW(hwnd, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

std::wstring TextOf(HWND hwnd) {
    // The window's thread answers when it next takes its messages; a busy
    // thread on a loaded machine is waited for, a window that is gone
    // answers at once.
    const UINT patience = static_cast<UINT>(kPatience.count());
    DWORD_PTR length = 0;
    // "?" marks a failed or timed-out query and stays distinct from an empty text.
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, patience, &length)) return L"?";
    // One extra char is added for the terminator; WM_GETTEXT takes the buffer size including it,
    // and copied excludes it, so the resize trims the terminator.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, patience,
                          &copied);
    text.resize(copied);
    return text;
}

HWND FindTopWindow(DWORD pid, const std::wstring& windowClass, const std::wstring& caption) {
    for (HWND hwnd : TopWindowsOf(pid))
        if (::IsWindowVisible(hwnd) && ClassOf(hwnd) == windowClass && (caption.empty() || TextOf(hwnd) == caption))
            return hwnd;
    return nullptr;
}

HWND WaitForTopWindow(DWORD pid, const std::wstring& windowClass, const std::wstring& caption,
                      std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    // The result of WaitFor is not needed: on timeout the last search has left found null.
    WaitFor([&] { return (found = FindTopWindow(pid, windowClass, caption)) != nullptr; }, timeout);
    return found;
}

std::vector<ControlView> ControlsOf(HWND window) {
    std::vector<ControlView> controls;
    for (HWND c = ::GetWindow(window, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(c, &r);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        // visible reads the control's own WS_VISIBLE bit, which is set whether or not its parent
        // is shown, unlike IsWindowVisible.
        controls.push_back({c, ClassOf(c), TextOf(c), r, (::GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0,
                            ::IsWindowEnabled(c) != FALSE});
    }
    return controls;
}

ControlView ControlWithText(HWND window, const std::wstring& text) {
    for (const auto& c : ControlsOf(window))
        if (c.text == text) return c;
    // A value-initialized view has a null hwnd and both flags false.
    return ControlView{};
}

RECT WindowRect(HWND hwnd) {
    RECT r = {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

SIZE ClientSize(HWND hwnd) {
    RECT r = {};
    ::GetClientRect(hwnd, &r);
    // The client rectangle's left and top are 0, so right and bottom give the width and height.
    return {r.right, r.bottom};
}

COLORREF ClientPixel(HWND hwnd, int x, int y) {
    POINT p = {x, y};
    ::ClientToScreen(hwnd, &p);
    UniqueScreenDc screen(::GetDC(nullptr));
    // This reads the screen, so a window covering the point gives the covering colour.
    return ::GetPixel(screen.Get(), p.x, p.y);
}

BITMAPINFO TopDownRgb32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, with row 0 first.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

ClientCapture::ClientCapture(HWND hwnd) {
    SIZE size = ClientSize(hwnd);
    width_ = size.cx;
    height_ = size.cy;
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    BITMAPINFO info = TopDownRgb32(width_, height_);
    void* bits = nullptr;
    UniqueScreenDc screen(::GetDC(nullptr));
    UniqueDc memory(::CreateCompatibleDC(screen.Get()));
    UniqueGdiObject bitmap(::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // If the DIB cannot be made, pixels_ stays empty and Pixel returns 0 everywhere, though Width
    // and Height keep the client size.
    if (!bitmap) return;
    SelectedObject selected(memory.Get(), bitmap.Get());
    ::BitBlt(memory.Get(), 0, 0, width_, height_, screen.Get(), origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(p, p + static_cast<std::size_t>(width_) * height_);
}

COLORREF ClientCapture::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return 0;
    std::uint32_t v = pixels_[static_cast<std::size_t>(y) * width_ + x];
    // A stored 0x00RRGGBB value is repacked through RGB, which lays out red in the low byte as
    // COLORREF expects.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

namespace {

// The icon's kind by its colours: the stop sign is mostly red, the
// information mark mostly blue.
MessageBoxView::Icon IconKind(HWND iconControl) {
    if (!iconControl || !::IsWindowVisible(iconControl)) return MessageBoxView::None;
    ClientCapture icon(iconControl);
    int red = 0, blue = 0;
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x) {
            COLORREF c = icon.Pixel(x, y);
            int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
            // Red needs B below 100 and blue needs B above 150, so no pixel counts for both.
            if (R > 150 && G < 100 && B < 100) ++red;
            if (B > 150 && R < 120) ++blue;
        }
    // A kind needs more than 100 matching pixels and a majority over the other.
    if (red > 100 && red > blue) return MessageBoxView::Stop;
    if (blue > 100 && blue > red) return MessageBoxView::Information;
    return MessageBoxView::None;
}

}  // namespace

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.hwnd = box;
    view.caption = TextOf(box);
    HWND iconControl = nullptr;
    for (const auto& c : ControlsOf(box)) {
        if (!c.visible) continue;
        if (c.windowClass == L"Button") view.buttons.push_back(c.text);
        if (c.windowClass == L"Static") {
            LONG style = ::GetWindowLongW(c.hwnd, GWL_STYLE);
            // SS_TYPEMASK isolates the static's type: an icon static marks the icon, and otherwise
            // the last non-empty text static becomes the box text.
            if ((style & SS_TYPEMASK) == SS_ICON)
                iconControl = c.hwnd;
            else if (!c.text.empty())
                view.text = c.text;
        }
    }
    view.icon = IconKind(iconControl);
    return view;
}

MessageBoxView WaitForMessageBox(DWORD pid, std::chrono::milliseconds timeout) {
    HWND box = WaitForTopWindow(pid, L"#32770", L"", timeout);
    // A default view has a null hwnd, which marks the timeout.
    if (!box) return {};
    // Visible is not yet painted: read until the icon shows (or, at the
    // end of the patience, report what is there).
    MessageBoxView view;
    // view keeps the last read even when the wait times out.
    WaitFor([&] { return (view = ReadMessageBox(box)).icon != MessageBoxView::None; });
    return view;
}

// The click is posted, so this returns before SETUP handles it.
void Click(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

void PressKey(HWND window, WPARAM key) {
    DWORD tid = ::GetWindowThreadProcessId(window, nullptr);
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    // Keys go to the focused control of the window's thread, and fall back to the window itself.
    HWND target = ::GetGUIThreadInfo(tid, &info) && info.hwndFocus ? info.hwndFocus : window;
    UINT scan = ::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    ::PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

void CloseByTitleBar(HWND window) { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PressAltF4(HWND window) {
    UINT scan = ::MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC);
    ::PostMessageW(window, WM_SYSKEYDOWN, VK_F4, 1 | (scan << 16) | (1u << 29));
}
