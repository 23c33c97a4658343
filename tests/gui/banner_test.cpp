// The banner, pixel for pixel: the built-in lines, an update's own lines
// (the BANNER resource), and malformed BANNER resources, which leave the
// built-in banner. Each banner on screen is compared with one drawn here
// from the drawing rules alone: a blue gradient of b = ((193 - row) * 255)
// / 193 across 512 columns, then each line in white on a clear background,
// in ＭＳ Ｐゴシック (Shift-JIS) at a 16-pixel cell, at x = 10 and
// y = 10, 30, 50, 130 by its place. The widest lines the packer accepts,
// inside the banner both on the test screens and in a prefix as Wine makes
// it. And the packer's width table against the face as the system measures
// it.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "banner_format.h"
#include "exceptions.h"
#include "scenario.h"
#include "setup_image.h"
#include "text.h"
#include "win_handles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 512, kHeight = 193;
constexpr int kTops[] = {10, 30, 50, 130};

const std::vector<std::string> kBuiltIn = {
    "『ペトラミナ』を",
    "お買い求めいただき、まことにありがとうございます。",
    "このプログラムは、Windows Vista に暫定対応するためのパッチです。",
    "[アップデート開始] ボタンで自動的にアップデートを開始します。",
};

// The banner's font at a cell of `height` pixels (negative: an em of
// -height pixels).
UniqueGdiObject BannerFont(int height) {
    return UniqueGdiObject(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック"));
}

// A banner drawn by the rules, 0x00RRGGBB per pixel, top row first; an
// empty line leaves its place empty.
std::vector<std::uint32_t> ExpectedBanner(const std::vector<std::string>& lines) {
    BITMAPINFO info = TopDownRgb32(kWidth, kHeight);
    void* bits = nullptr;
    UniqueDc dc(::CreateCompatibleDC(nullptr));
    UniqueGdiObject bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !bitmap) throw std::runtime_error("cannot make a bitmap");
    SelectedObject selectBitmap(dc.Get(), bitmap.Get());
    for (int row = 0; row < kHeight; ++row) {
        UniqueGdiObject brush(::CreateSolidBrush(RGB(0, 0, (kHeight - row) * 255 / kHeight)));
        const RECT r = {0, row, kWidth, row + 1};
        ::FillRect(dc.Get(), &r, static_cast<HBRUSH>(brush.Get()));
    }
    UniqueGdiObject font = BannerFont(16);
    SelectedObject selectFont(dc.Get(), font.Get());
    ::SetTextColor(dc.Get(), RGB(255, 255, 255));
    ::SetBkMode(dc.Get(), TRANSPARENT);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::wstring wide = Utf8ToWide(lines[i]);
        ::TextOutW(dc.Get(), 10, kTops[i], wide.c_str(), static_cast<int>(wide.size()));
    }
    ::GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(p, p + kWidth * kHeight);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// The banner SETUP.exe shows, once its top row is on the screen.
std::vector<std::uint32_t> ShownBanner(const std::wstring& exe, const std::wstring& dir) {
    SetGameDir(dir);
    auto setup = StartSetup(dir, exe);
    HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
    if (!main) throw std::runtime_error("the main window did not appear");
    HWND image = ControlsOf(main).at(0).hwnd;
    WaitFor([&] { return ClientPixel(image, kWidth - 1, 0) == RGB(0, 0, 255); }, std::chrono::seconds(3));
    const ClientCapture capture(image);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = capture.Pixel(x, y);
            pixels.push_back(std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    Click(ButtonsOf(main).exit.hwnd);
    if (!setup->WaitForExit()) throw std::runtime_error("SETUP did not end on its exit button");
    return pixels;
}

// Expects `shown` to be `expected`, naming the first pixels that differ.
void ExpectSameBanner(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected) {
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    std::string first;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == expected[i]) continue;
        if (++differing <= 5) {
            char text[80];
            std::snprintf(text, sizeof text, " (%d,%d): %06x, want %06x", int(i % kWidth), int(i / kWidth),
                          unsigned(shown[i]), unsigned(expected[i]));
            first += text;
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ, first" << first;
}

// Text in the banner: a pixel with red or green in it (the gradient has none).
bool HasText(const std::vector<std::uint32_t>& banner, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (banner[std::size_t(y) * kWidth + x] & 0xFFFF00) return true;
    return false;
}

// SETUP.exe made from the stub with this build's payload and `banner` as
// its BANNER resource, as the packer makes it.
std::wstring SetupWithBanner(const std::wstring& dir, const std::string& banner) {
    const Bytes stub = ReadBytes(Config().stub);
    if (stub.empty()) throw std::runtime_error("cannot read SETUP-stub.exe");
    const Bytes resource(banner.begin(), banner.end());
    Bytes image;
    try {
        image = MakeSetupImage(stub, SetupResource(L"EXE"), SetupResource(L"EXESUM"), &resource);
    } catch (const Exception& e) {
        throw std::runtime_error(e.Message());
    }
    WriteBytes(dir + L"SETUP.exe", image);
    return dir + L"SETUP.exe";
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(Banner, TheBuiltInLinesAsTheRulesDrawThem) {
    const std::wstring dir = ScratchDir("banner_built_in");
    const std::vector<std::uint32_t> expected = ExpectedBanner(kBuiltIn);
    ExpectSameBanner(ShownBanner(Config().setupExe, dir), expected);
    // The comparison sees text: the expected banner has it where the lines stand.
    for (int top : kTops) EXPECT_TRUE(HasText(expected, 10, top, kWidth, top + 16)) << "no text at " << top;
}

TEST(Banner, AnUpdatesOwnLinesInTheirPlaces) {
    if (Config().stub.empty()) GTEST_SKIP() << "no --stub given";
    // 30 kanji and "lll": as wide as the packer lets a line be (492 pixels).
    const std::string widest = Repeat("新", 30) + "lll";
    const struct {
        const char* what;
        std::string resource;
        std::vector<std::string> lines;
    } cases[] = {
        {"four lines",
         "『ペトラミナ』バージョン 1.2 を\nお使いいただき、ありがとうございます。\n"
         "このアップデートは、セーブデータの読み込みの不具合を直します。\n"
         "[アップデート開始] ボタンで始まります。",
         {"『ペトラミナ』バージョン 1.2 を", "お使いいただき、ありがとうございます。",
          "このアップデートは、セーブデータの読み込みの不具合を直します。", "[アップデート開始] ボタンで始まります。"}},
        {"two lines in the first places",
         "Update 1.2\nセーブデータの不具合を直します。",
         {"Update 1.2", "セーブデータの不具合を直します。"}},
        {"empty lines keep their places", "\n\n\nボタンを押してください。", {"", "", "", "ボタンを押してください。"}},
        {"the widest line", widest + "\n" + widest, {widest, widest}},
        {"the built-in text as the update's own",
         kBuiltIn[0] + "\n" + kBuiltIn[1] + "\n" + kBuiltIn[2] + "\n" + kBuiltIn[3], kBuiltIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring dir = ScratchDir("banner_own");
        const std::vector<std::uint32_t> shown = ShownBanner(SetupWithBanner(dir, c.resource), dir);
        ExpectSameBanner(shown, ExpectedBanner(c.lines));
        for (std::size_t i = 0; i < std::size(kTops); ++i)
            EXPECT_EQ(HasText(shown, 0, kTops[i], kWidth, kTops[i] + 16), i < c.lines.size() && !c.lines[i].empty())
                << "place " << i + 1;
        // Nothing in the right margin, however wide the line.
        EXPECT_FALSE(HasText(shown, kWidth - 10, 0, kWidth, kHeight));
    }
}

TEST(Banner, AMalformedResourceLeavesTheBuiltInLines) {
    if (Config().stub.empty()) GTEST_SKIP() << "no --stub given";
    const std::vector<std::uint32_t> builtIn = ExpectedBanner(kBuiltIn);
    const struct {
        const char* what;
        std::string resource;
    } cases[] = {
        {"empty", ""},
        {"not UTF-8", "Update 1.2\ncaf\xE9"},
        {"a sequence cut short at the end", "Update \xE3\x81"},
        {"a surrogate", "\xED\xA0\x80"},
        {"five lines", "1\n2\n3\n4\n5"},
        {"a control character", "Update\x07"},
        {"a C1 control character", "Update\xC2\x85"},
        {"a NUL", std::string("Up\0date", 7)},
        {"a CR", "Update\r\n1.2"},
        {"larger than 1024 bytes", Repeat("あ", 342)},
        {"a megabyte on one line", std::string(1 << 20, 'W')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring dir = ScratchDir("banner_malformed");
        ExpectSameBanner(ShownBanner(SetupWithBanner(dir, c.resource), dir), builtIn);
    }
}

// The width the packer measures a line at (banner_format.h).
int PackerWidth(const std::string& line) {
    int width = 0;
    for (const wchar_t c : Utf8ToWide(line)) width += payload::BannerCharWidth(char32_t(c));
    return width;
}

// The longest line of one character the packer accepts: one more would be
// too wide.
std::string WidestLineOf(const std::string& character) {
    return Repeat(character, payload::kMaxBannerLineWidth / PackerWidth(character));
}

// The rightmost column with text in rows top..top+15, or -1.
int RightmostInk(const std::vector<std::uint32_t>& banner, int top) {
    for (int x = kWidth - 1; x >= 0; --x)
        if (HasText(banner, x, top, x + 1, top + 16)) return x;
    return -1;
}

// While it lives, the prefix has no stand-in for ＭＳ Ｐゴシック, as when Wine
// has just made it; the test screens' stand-in is back afterwards.
class PlainWineFonts {
public:
    PlainWineFonts() {
        if (!RemoveJapaneseFaceSubstitute()) throw std::runtime_error("cannot remove Wine's stand-in face");
    }
    ~PlainWineFonts() { SubstituteJapaneseFace(); }
    PlainWineFonts(const PlainWineFonts&) = delete;
    PlainWineFonts& operator=(const PlainWineFonts&) = delete;
};

// The widest lines the packer accepts, in kana, kanji, Latin letters, full-
// and half-width forms and symbols, drawn with all their ink inside the
// banner, right margin clear, whichever Japanese faces the system has: with
// the test screens' stand-in for ＭＳ Ｐゴシック and without one, where Wine,
// left to itself, draws it with the fixed-pitch IPAGothic (35 katakana
// would take 560 pixels there). The built-in lines too.
TEST(Banner, TheWidestAcceptedLinesStayInside) {
    if (Config().stub.empty()) GTEST_SKIP() << "no --stub given";
    const std::vector<std::vector<std::string>> widest = {
        {WidestLineOf("ア"), WidestLineOf("あ"), WidestLineOf("新"), WidestLineOf("ヴ")},
        {WidestLineOf("W"), WidestLineOf("Ｗ"), WidestLineOf("ｱ"), WidestLineOf("@")},
        {Repeat("新", 30) + "lll", Repeat("アップデート", 5) + "Version 1.2",
         "このアップデートは、Windows 10 と 11 に対応するためのパッチです。", WidestLineOf("ー")},
    };
    for (const auto& lines : widest)
        for (const std::string& line : lines) {
            ASSERT_LE(PackerWidth(line), payload::kMaxBannerLineWidth) << line;
            ASSERT_GT(PackerWidth(line), payload::kMaxBannerLineWidth - 24) << line;
        }
    // Its ink ends left of the right margin; for the widest lines it also
    // covers most of the width.
    const auto expectInside = [](const std::vector<std::uint32_t>& shown, std::size_t place, bool wide) {
        const int right = RightmostInk(shown, kTops[place]);
        EXPECT_LT(right, kWidth - 10) << "place " << place + 1;
        if (wide) {
            EXPECT_GT(right, kWidth / 2) << "place " << place + 1;
        }
    };
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "a prefix as Wine makes it" : "the test screens' stand-in face");
        std::optional<PlainWineFonts> fonts;
        if (plain) fonts.emplace();
        // Drawn as the rules draw them, in the proportional face either way.
        const std::wstring builtInDir = ScratchDir("banner_widest");
        const std::vector<std::uint32_t> builtIn = ShownBanner(Config().setupExe, builtInDir);
        ExpectSameBanner(builtIn, ExpectedBanner(kBuiltIn));
        for (std::size_t i = 0; i < kBuiltIn.size(); ++i) expectInside(builtIn, i, false);
        for (const auto& lines : widest) {
            SCOPED_TRACE(lines[0]);
            const std::wstring dir = ScratchDir("banner_widest");
            const std::vector<std::uint32_t> shown =
                ShownBanner(SetupWithBanner(dir, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3]), dir);
            ExpectSameBanner(shown, ExpectedBanner(lines));
            for (std::size_t i = 0; i < lines.size(); ++i) expectInside(shown, i, true);
        }
    }
}

// The packer's widths are the face's advance widths at a 16-pixel em, the
// size ＭＳ Ｐゴシック takes in a 16-pixel cell, as the system measures them.
TEST(Banner, WidthTableIsTheFacesAtItsEm) {
    UniqueDc dc(::CreateCompatibleDC(nullptr));
    UniqueGdiObject font = BannerFont(-16);
    SelectedObject selectFont(dc.Get(), font.Get());
    int checked = 0, differing = 0;
    std::string first;
    for (const auto& [from, to] : {std::pair{0x20, 0x7E}, {0x3000, 0x30FF}, {0xFF00, 0xFFEF}})
        for (int c = from; c <= to; ++c) {
            const wchar_t ch = wchar_t(c);
            WORD glyph = 0;
            if (::GetGlyphIndicesW(dc.Get(), &ch, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR ||
                glyph == 0xFFFF)
                continue;  // the face lacks it: the table counts the full em
            INT width = 0;
            ASSERT_TRUE(::GetCharWidth32W(dc.Get(), UINT(c), UINT(c), &width));
            ++checked;
            if (width == payload::BannerCharWidth(char32_t(c))) continue;
            if (++differing <= 8) {
                char text[48];
                std::snprintf(text, sizeof text, " U+%04X: %d, not %d", c, int(width),
                              payload::BannerCharWidth(char32_t(c)));
                first += text;
            }
        }
    EXPECT_GT(checked, 400);
    EXPECT_EQ(differing, 0) << "widths differ, first" << first;
}

}  // namespace
