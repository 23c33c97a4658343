// The bitmap drawing surface.
#include "canvas.h"

#include "exceptions.h"
#include "text.h"

// Sizes of zero or less are clamped to one pixel for the bitmap only, so a DIB can still be made;
// width_ and height_ keep the given values, and the white fill below then covers nothing.
TCanvas::TCanvas(int width, int height) : width_(width), height_(height) {
    dc_.Reset(::CreateCompatibleDC(nullptr));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width > 0 ? width : 1;
    info.bmiHeader.biHeight = -(height > 0 ? height : 1);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.Reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Both handles are checked together after both calls, so either failure raises kBitmapFailed
    // before anything is selected into the DC.
    if (!dc_ || !bitmap_) throw Exception(kit_text::kBitmapFailed);
    // Once the DIB is selected into the memory DC, every drawing call on dc_ lands in the bitmap's
    // pixels.
    bitmapSelection_.emplace(dc_.Get(), bitmap_.Get());
    RECT all = {0, 0, width_, height_};
    ::FillRect(dc_.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

TCanvas::~TCanvas() = default;

// A clear brush draws nothing and raises no change; otherwise a solid brush of Brush.Color is made
// for this one fill and freed when `brush` leaves scope.
void TCanvas::FillRect(const RECT& rect) {
    if (Brush.Style == bsClear) return;
    UniqueGdiObject brush(::CreateSolidBrush(Brush.Color));
    if (!brush) throw Exception(kit_text::kBrushFailed);
    ::FillRect(dc_.Get(), &rect, static_cast<HBRUSH>(brush.Get()));
    Changed();
}

// The font is remade only when its name, charset or height differ from fontMade_. Colour is not
// compared because TextOut sets it on the DC on each call, so switching Font.Color from black to
// white reuses the cached HFONT.
HFONT TCanvas::CurrentFont() {
    bool same =
        font_ && fontMade_.Name == Font.Name && fontMade_.Charset == Font.Charset && fontMade_.Height == Font.Height;
    if (!same) {
        std::wstring face = Utf8ToWide(Font.Name);
        UniqueGdiObject made(::CreateFontW(Font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                           static_cast<BYTE>(Font.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
        // Throwing here, before the selection is reset, leaves the previous font cached and
        // selected.
        if (!made) throw Exception(kit_text::kFontFailed);
        fontSelection_.reset();  // the DC's own font back: the old one may go
        font_ = std::move(made);
        fontSelection_.emplace(dc_.Get(), font_.Get());
        fontMade_ = Font;
    }
    return static_cast<HFONT>(font_.Get());
}

// Colour, background mode and alignment are set on every call because FillRect and later calls
// share the same DC; TA_TOP makes (x, y) the top-left corner of the text.
void TCanvas::TextOut(int x, int y, const std::string& text) {
    CurrentFont();
    ::SetTextColor(dc_.Get(), Font.Color);
    if (Brush.Style == bsClear) {
        ::SetBkMode(dc_.Get(), TRANSPARENT);
    } else {
        ::SetBkMode(dc_.Get(), OPAQUE);
        ::SetBkColor(dc_.Get(), Brush.Color);
    }
    ::SetTextAlign(dc_.Get(), TA_LEFT | TA_TOP);
    std::wstring wide = Utf8ToWide(text);
    ::TextOutW(dc_.Get(), x, y, wide.c_str(), static_cast<int>(wide.size()));
    Changed();
}

void TCanvas::Changed() {
    if (OnChange) OnChange();
}
