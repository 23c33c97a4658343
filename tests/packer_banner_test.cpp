// The update's own banner lines: which banner files the packer takes and
// what it makes of them, which it refuses and why, the BANNER resource it
// puts in a SETUP.exe, and what info shows of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banner_format.h"
#include "banner_text.h"
#include "exceptions.h"
#include "packer_fixture.h"
#include "setup_contents.h"
#include "setup_image.h"
#include "setup_recipe.h"

namespace {

using namespace test_inputs;

// Keeps the string's bytes unchanged, so UTF-8 text and stray bytes alike reach the packer exactly
// as written.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The built-in lines, as a publisher would copy them into a file.
const std::string kBuiltIn =
    "『ペトラミナ』を\n"
    "お買い求めいただき、まことにありがとうございます。\n"
    "このプログラムは、Windows Vista に暫定対応するためのパッチです。\n"
    "[アップデート開始] ボタンで自動的にアップデートを開始します。\n";

// 30 kanji (16 pixels each) and three "l" (4 each): exactly 492 pixels.
const std::string kWidest = Repeat("一", 30) + "lll";

// Each file is accepted, and its resource is the lines joined by LF: no BOM, no CR, no final line
// end, and tabs turned into spaces.
TEST(BannerText, TakesUtf8LinesAndWritesThemPlainly) {
    const struct {
        const char* what;
        std::string file, resource;
    } cases[] = {
        {"four lines", "a\nb\nc\nd", "a\nb\nc\nd"},
        {"the built-in lines, the third the widest", kBuiltIn, kBuiltIn.substr(0, kBuiltIn.size() - 1)},
        {"byte order mark, CRLF, a final line end",
         "\xEF\xBB\xBF"
         "ア\r\nイ\r\n",
         "ア\nイ"},
        {"CRLF and LF mixed", "a\r\nb\nc", "a\nb\nc"},
        {"one line", "新しいアップデート", "新しいアップデート"},
        {"empty lines keep their places", "a\n\n\nd", "a\n\n\nd"},
        {"leading empty lines too", "\n\nc", "\n\nc"},
        {"empty lines at the end dropped", "a\nb\nc\nd\n\n\r\n", "a\nb\nc\nd"},
        {"a tab drawn as a space", "a\tb\n\tc", "a b\n c"},
        {"spaces kept", "  a  \nb ", "  a  \nb "},
        {"a line of exactly the banner's width", kWidest, kWidest},
        {"four-byte characters", "\xF0\x9F\x8E\xAE ok", "\xF0\x9F\x8E\xAE ok"},
    };
    // A refusal is reported with its message and the loop goes on, so one bad case does not hide
    // the rest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes resource;
        try {
            resource = packer::BannerResourceOf(B(c.file));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message();
            continue;
        }
        EXPECT_EQ(std::string(resource.begin(), resource.end()), c.resource);
    }
}

// Each message is matched as a prefix (rfind at 0), so a case may give only its start. In the
// byte-limit case each line is 100 three-byte characters plus an LF, 301 bytes. Four lines make
// 1204 bytes, or 1203 once the final LF is dropped, which is over 1024. Each line is only 300
// pixels wide, which fits within 492.
TEST(BannerText, RefusesWhatTheBannerCannotShow) {
    const struct {
        const char* what;
        std::string file, message;
    } cases[] = {
        {"an empty file", "", "the banner text is empty"},
        {"a byte order mark alone", "\xEF\xBB\xBF", "the banner text is empty"},
        {"line ends alone", "\r\n\n", "the banner text is empty"},
        {"five lines", "a\nb\nc\nd\ne", "the banner text has 5 lines; the banner shows at most 4"},
        {"five lines, the fifth empty but not last", "a\nb\nc\nd\n\nf", "the banner text has 6 lines"},
        {"Latin-1", "ok\ncaf\xE9", "line 2 of the banner text is not UTF-8"},
        {"UTF-16 with its byte order mark",
         std::string("\xFF\xFE"
                     "a\0\n\0",
                     6),
         "line 1 of the banner text is not UTF-8"},
        {"a sequence cut short", "a\nb\n\xE3\x81", "line 3 of the banner text is not UTF-8"},
        {"an overlong sequence", "\xC0\xAF", "line 1 of the banner text is not UTF-8"},
        {"a surrogate", "\xED\xA0\x80", "line 1 of the banner text is not UTF-8"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "line 1 of the banner text is not UTF-8"},
        {"a bell", "a\nb\x07", "line 2 of the banner text holds a control character"},
        {"a lone CR", "a\rb", "line 1 of the banner text holds a control character"},
        {"a NUL", std::string("a\0b", 3), "line 1 of the banner text holds a control character"},
        {"DEL", "\x7F", "line 1 of the banner text holds a control character"},
        {"a C1 control", "a\n\nc\xC2\x85", "line 3 of the banner text holds a control character"},
        {"one pixel too wide", "a\n" + kWidest + "l",
         "line 2 of the banner text is too wide for the banner: 496 pixels, at most 492"},
        {"31 kanji", Repeat("漢", 31), "line 1 of the banner text is too wide for the banner: 496 pixels"},
        // U+309C, three bytes and three pixels: four lines that fit the
        // width but not the resource's size.
        {"too many bytes", Repeat(Repeat("゜", 100) + "\n", 4), "the banner text is 1203 bytes; at most 1024 fit"},
    };
    // A case passes only by throwing Exception. For the widths, kWidest is 30 × 16 + 3 × 4 = 492
    // pixels, so one more l makes 496, and 31 kanji at 16 pixels each also make 496.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            packer::BannerResourceOf(B(c.file));
            ADD_FAILURE() << "taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
        }
    }
}

// What SETUP.exe shows of a carried resource: its lines by the same rules
// but the width, which it does not measure.
TEST(BannerText, ReadsACarriedResourceAsSetupDoes) {
    // Unlike the packer, this reading keeps a trailing empty line ("a\n" is two lines) and
    // measures no width, so 40 kanji, 640 pixels, pass.
    EXPECT_EQ(packer::CarriedBannerLines(B("a\n\nc")), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(packer::CarriedBannerLines(B("a\n")), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(packer::CarriedBannerLines(B(Repeat("漢", 40))), std::vector<std::string>{Repeat("漢", 40)});
    // These are refused: empty text, five lines counting the empty one after the last LF, a CR, a
    // byte that is not UTF-8, and 1,025 bytes.
    for (const std::string& bad :
         std::vector<std::string>{"", "a\nb\nc\nd\n", "a\r\nb", "\xFF", std::string(1025, 'a')})
        EXPECT_THROW(packer::CarriedBannerLines(B(bad)), Exception) << bad;
}

// Widths are in pixels per code point on a 16-pixel em; U+4E00 is the same character as 一, written
// another way.
TEST(BannerText, WidthsFollowTheFace) {
    // Kanji and what the tables leave out take the full em; kana, ASCII and
    // the narrow forms less.
    for (char32_t c : {U'一', U'漢', U'\u4E00', U'\U0001F3AE', U'é'}) EXPECT_EQ(payload::BannerCharWidth(c), 16);
    // Each of these must be wider than 2 pixels and narrower than 16.
    for (char32_t c : {U'a', U'W', U' ', U'ア', U'、', U'ｱ', U'Ａ'}) {
        EXPECT_GT(payload::BannerCharWidth(c), 2) << std::uint32_t(c);
        EXPECT_LT(payload::BannerCharWidth(c), 16) << std::uint32_t(c);
    }
    EXPECT_LT(payload::BannerCharWidth(U'i'), payload::BannerCharWidth(U'W'));
    EXPECT_EQ(payload::BannerCharWidth(U'ｱ'), 8);  // half-width katakana: half the em
}

// Every test gets a program, an older build of it with 3,000 bytes of text appended for patch
// SETUPs, and a stub, all in the fixture's folder.
class PackerBanner : public PackerCommandLine {
protected:
    void SetUp() override {
        PackerCommandLine::SetUp();
        Write("game.exe", Program());
        Write("old.exe", Concat({Program(), Text(3000, 7)}));
        Write("stub.exe", Stub());
    }

    // An empty banner name leaves --banner out; patch adds --from old.exe, so the same banner is
    // also tried on a patch SETUP.exe.
    std::vector<std::string> SetupArgs(const std::string& banner, bool patch = false) const {
        std::vector<std::string> args = {"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub",
                                         PathOf("stub.exe")};
        if (patch) args.insert(args.end(), {"--from", PathOf("old.exe")});
        if (!banner.empty()) args.insert(args.end(), {"--banner", PathOf(banner)});
        return args;
    }

    // The exit status is checked with EXPECT, so the output is still returned for the caller's
    // checks when info fails.
    std::string Info() {
        EXPECT_EQ(Run({"info", PathOf("SETUP.exe")}), 0) << err_.str();
        return out_.str();
    }
};

// The file has a BOM, CRLF line ends, an empty second line and a final CRLF. The carried resource
// loses the BOM, the CRs and the final line end, but keeps the empty line.
TEST_F(PackerBanner, SetupCarriesTheLinesAndInfoShowsThem) {
    Write("banner.txt",
          B("\xEF\xBB\xBF『ペトラミナ』 1.2 を\r\n\r\nこのアップデートは、セーブデータの不具合を直します。\r\n"));
    for (bool patch : {false, true}) {
        SCOPED_TRACE(patch ? "patch SETUP.exe" : "SETUP.exe");
        ASSERT_EQ(Run(SetupArgs("banner.txt", patch)), 0) << err_.str();
        const SetupContents contents = ReadSetupContents(Read("SETUP.exe"));
        ASSERT_TRUE(contents.hasBanner);
        EXPECT_EQ(contents.banner, B("『ペトラミナ』 1.2 を\n\nこのアップデートは、セーブデータの不具合を直します。"));
        const std::string info = Info();
        // info lists each line as banner N, padded to a column; an empty line appears as a bare
        // banner 2, and there is no entry for a fourth line.
        EXPECT_NE(info.find("\nbanner 1      『ペトラミナ』 1.2 を\n"
                            "banner 2\n"
                            "banner 3      このアップデートは、セーブデータの不具合を直します。\n"),
                  std::string::npos)
            << info;
        EXPECT_EQ(info.find("banner 4"), std::string::npos) << info;
    }
}

TEST_F(PackerBanner, WithoutTheOptionTheBannerIsTheBuiltInOne) {
    ASSERT_EQ(Run(SetupArgs("")), 0) << err_.str();
    // Without --banner no BANNER resource is added at all, and info reports the built-in text.
    EXPECT_FALSE(ReadSetupContents(Read("SETUP.exe")).hasBanner);
    EXPECT_NE(Info().find("\nbanner        built-in\n"), std::string::npos) << out_.str();
}

TEST_F(PackerBanner, InfoTellsWhySetupIgnoresAMalformedResource) {
    for (const auto& [resource, why] : std::vector<std::pair<std::string, std::string>>{
             {"a\nb\nc\nd\ne", "the banner text has 5 lines; the banner shows at most 4"},
             {"ok\n\xFF", "line 2 of the banner text is not UTF-8"},
         }) {
        SCOPED_TRACE(why);
        const Bytes game = Program(), stub = Stub(), banner = B(resource);
        // MakeSetupExe builds the image directly, without the packer's checks, so the malformed
        // text is actually carried.
        Write("SETUP.exe", publish::MakeSetupExe({stub, game, {}, &banner, false, {}}).image);
        // info gives the reason in the same words the packer's refusal would use.
        EXPECT_NE(Info().find("\nbanner        built-in (SETUP.exe ignores its BANNER resource: " + why + ")\n"),
                  std::string::npos)
            << out_.str();
    }
}

TEST_F(PackerBanner, ARefusedBannerWritesNothing) {
    // An earlier output that a refused run must leave unchanged.
    Write("SETUP.exe", B("an earlier output, kept"));
    Write("five.txt", B("1\n2\n3\n4\n5\n"));
    Write("latin1.txt", B("caf\xE9"));
    Write("wide.txt", B(Repeat("漢", 31)));
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {SetupArgs("five.txt"), PathOf("five.txt") + ": the banner text has 5 lines; the banner shows at most 4"},
        {SetupArgs("latin1.txt", true), PathOf("latin1.txt") + ": line 1 of the banner text is not UTF-8"},
        {SetupArgs("wide.txt"), PathOf("wide.txt") +
                                    ": line 1 of the banner text is too wide for the banner: 496 pixels, at most 492 "
                                    "(about 30 full-width characters)"},
        {SetupArgs("missing.txt"), PathOf("missing.txt") + ": cannot open: "},
        {{"setup", PathOf("game.exe"), PathOf("five.txt"), "--stub", PathOf("stub.exe"), "--banner",
          PathOf("five.txt")},
         PathOf("five.txt") + ": is the same file as " + PathOf("five.txt")},
    };
    // Each refusal exits 1 with a single line that starts with packer: and the file's path, and
    // the folder's Snapshot must be the same before and after.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto before = Snapshot();
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        EXPECT_EQ(err.rfind("packer: " + c.line, 0), 0u) << err;
        // The only line end is the last character: the message is one line, however long the
        // reason.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(Snapshot(), before);
    }
}

// Usage errors exit 2: a missing value, a second --banner even in --name=value form, and --banner
// given to pack, which does not take it.
TEST_F(PackerBanner, TheOptionTakesOneFile) {
    EXPECT_EQ(Run({"setup", "a", "b", "--banner"}), 2);
    EXPECT_EQ(err_.str().rfind("packer: option --banner needs a value\n", 0), 0u) << err_.str();
    EXPECT_EQ(Run({"setup", "a", "b", "--banner", "x", "--banner=y"}), 2);
    EXPECT_EQ(err_.str().rfind("packer: option --banner is given twice\n", 0), 0u) << err_.str();
    EXPECT_EQ(Run({"pack", "a", "b", "--banner", "x"}), 2);
    EXPECT_EQ(err_.str().rfind("packer: unknown option '--banner'\n", 0), 0u) << err_.str();
}

}  // namespace
