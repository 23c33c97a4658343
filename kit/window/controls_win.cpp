// Child-window controls: creation from their descriptions and the image's
// painting.
#include "controls.h"

#include "exceptions.h"
#include "text.h"
#include "window_thunk.h"

namespace {

const wchar_t kImageClass[] = L"TImage";

// Returns at once when the class already exists, so every TImage constructor may call it. The
// button-face background brush is what an image shows before its canvas is first used.
void RegisterImageClass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (::GetClassInfoExW(instance, kImageClass, &wc)) return;
    wc.lpfnWndProc = WindowThunk<TImage>;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kImageClass;
    if (!::RegisterClassExW(&wc)) throw Exception(FormatText(kit_text::kWindowClassFailed, "TImage"));
}

}  // namespace

TControl::TControl(const ControlDesc& desc)
    : name_(desc.name),
      caption_(desc.caption),
      left_(desc.left),
      top_(desc.top),
      width_(desc.width),
      height_(desc.height),
      visible_(desc.visible) {}

// WS_VISIBLE comes only from the description's visible flag. The id travels in the HMENU slot,
// where child windows take it, and WM_SETFONT with FALSE sets the font without redrawing.
void TControl::CreateChild(const wchar_t* windowClass, DWORD style, HWND parent, int id, HFONT font, void* creator) {
    if (visible_) style |= WS_VISIBLE;
    hwnd_ = ::CreateWindowExW(0, windowClass, Utf8ToWide(caption_).c_str(), WS_CHILD | style, left_, top_, width_,
                              height_, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              ::GetModuleHandleW(nullptr), creator);
    if (!hwnd_) throw Exception(FormatText(kit_text::kControlFailed, name_));
    if (font) ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

TButton::TButton(const ControlDesc& desc, HWND parent, int id, HFONT font) : TControl(desc) {
    // Only a control given a TabOrder of 0 or more becomes a tab stop.
    DWORD style = BS_PUSHBUTTON | (desc.tabOrder >= 0 ? WS_TABSTOP : 0);
    CreateChild(L"BUTTON", style, parent, id, font);
}

TLabel::TLabel(const ControlDesc& desc, HWND parent, int id, HFONT font) : TControl(desc) {
    // SS_NOPREFIX shows an ampersand in the caption as written, instead of underlining the next
    // letter.
    CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, parent, id, font);
}

TImage::TImage(const ControlDesc& desc, HWND parent, int id) : TControl(desc) {
    RegisterImageClass();
    CreateChild(kImageClass, 0, parent, id, nullptr, this);
}

// The canvas takes the control's size at first use. The change callback captures the window handle
// by value, and the immediate invalidation makes the new white canvas replace the form-coloured
// background.
TCanvas* TImage::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(Width(), Height());
        HWND hwnd = hwnd_;
        canvas_->OnChange = [hwnd] { ::InvalidateRect(hwnd, nullptr, FALSE); };
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
    return canvas_.get();
}

LRESULT TImage::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Skipping the erase keeps the class background from flashing under the bitmap; without a
        // canvas, the default erase paints the button face.
        if (canvas_) return 1;  // the bitmap covers everything
        break;
    case WM_PAINT: {
        PaintScope paint(hwnd);
        if (canvas_) ::BitBlt(paint.Dc(), 0, 0, Width(), Height(), canvas_->Handle(), 0, 0, SRCCOPY);
        return 0;
    }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
