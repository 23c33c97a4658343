// A patch SETUP.exe as a person runs it: the earlier build patched, the new
// build left alone, both ending in the completion box; any other file, or
// none, refused with the updater's own boxes (or given the whole container
// when the SETUP.exe carries it), and a running or read-only game refused as
// a full update refuses it, the window staying with its buttons disabled.
// Each for the sample game's builds and for two releases of an x86-64 and of
// an x86 program whose code and data moved, patched with the reference
// stage: the same cases run in the x86-64 and in the shipping i686 SETUP.exe.

// The patch format's headers before <windows.h> (through scenario.h), whose
// `far` and `near` macros would eat the names of its distance models.
#include "patch_encode.h"

#include "encoder.h"
#include "patch_setup.h"
#include "scenario.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// The refusals of a patch-only SETUP.exe, as its box shows them.
const std::wstring kUnknownBuildText =
    L"インストールされているゲームのバージョンはこのアップデートの対象ではないため、適用できません。"
    L"完全版のアップデートを入手してください.";
const std::wstring kGameNotFoundText =
    L"インストール先フォルダにゲームの実行ファイルが見つかりません。完全版のアップデートを入手してください.";

Bytes OtherFile() { return Bytes(3000, 0x5A); }

// The builds of a case, the patch between them, and a build of a program
// the patch is not for.
struct Builds {
    Bytes old, fresh, patch, foreign;
};

struct Kind {
    const char* name;
    Builds (*make)();
    bool stage;  // the patch must carry the reference stage
};

Builds SampleBuilds() {
    Builds b{ReadBytes(Config().oldPayload), ReadBytes(Config().payload), {}, {}};
    if (b.old.empty() || b.fresh.empty()) throw std::runtime_error("cannot read the sample game's builds");
    b.patch = EncodePatch(b.old.data(), b.old.size(), b.fresh.data(), b.fresh.size());
    b.foreign = MakeExeRelease(false, 400).old;
    return b;
}

// A release of a PE program and its patch with the reference stage; the
// other architecture's earlier build is the foreign one.
template <bool is64>
Builds ExeReleaseBuilds() {
    const ExeRelease r = MakeExeRelease(is64, 400);
    Builds b{r.old, r.fresh, StagePatch(r.old, r.fresh), MakeExeRelease(!is64, 400).old};
    PatchOptions off;
    off.exeStage = ExeStage::kOff;
    std::printf("%s: patch of %zu bytes with the reference stage, %zu without (NEW %zu bytes)\n",
                is64 ? "x86-64" : "x86", b.patch.size(),
                EncodePatch(r.old.data(), r.old.size(), r.fresh.data(), r.fresh.size(), off).size(), r.fresh.size());
    return b;
}

class PatchUpdate : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        b = GetParam().make();
        // Else the cases would pass on the patch without the stage.
        if (GetParam().stage) {
            ASSERT_TRUE(CarriesAMovingStage(b.patch)) << "the patch does not relocate OLD";
        }
    }
    // A patch SETUP.exe in a fresh folder, with `full` carrying the whole build too.
    std::wstring Setup(const char* folder, bool full = false) const {
        return WritePatchSetup(ScratchDir(folder), {b.old}, b.fresh, full, {b.patch});
    }
    Builds b;
};

// Runs `exe` on the folder `gameDir` to its completion box, closes the box
// with Enter and expects exit code 0.
void ExpectCompletion(const std::wstring& exe, const std::wstring& gameDir, const char* what) {
    SetGameDir(gameDir);
    auto setup = StartSetup(gameDir, exe);
    HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
    ASSERT_NE(main, nullptr);
    const auto clicked = std::chrono::steady_clock::now();
    Click(ButtonsOf(main).start.hwnd);
    MessageBoxView box = WaitForMessageBox(setup->Pid());
    std::printf("click to box (%s): %.1f ms\n", what,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count());
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.caption, L"情報");
    EXPECT_EQ(box.text, L"アップデート完了しました");
    EXPECT_EQ(box.icon, MessageBoxView::Information);
    PressKey(box.hwnd, VK_RETURN);
    ASSERT_TRUE(setup->WaitForExit()) << "SETUP did not end after the completion box";
    EXPECT_EQ(setup->ExitCode(), 0u);
}

TEST_P(PatchUpdate, TheEarlierBuildIsPatchedAndOtherFilesGetTheCarriedContainer) {
    const std::wstring patchesOnly = Setup("patch-setup");
    const std::wstring withContainer = Setup("patch-setup-full", true);
    const struct {
        const char* name;
        std::wstring exe;
        std::optional<Bytes> installed;
    } cases[] = {
        {"the earlier build, patches only", patchesOnly, b.old},
        {"the earlier build, container carried too", withContainer, b.old},
        {"another file, container carried", withContainer, OtherFile()},
        {"no file, container carried", withContainer, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring dir = ScratchDir("patch-game");
        if (c.installed) WriteBytes(dir + L"OVAK.EXE", *c.installed);
        ExpectCompletion(c.exe, dir, c.name);
        EXPECT_EQ(ReadBytes(dir + L"OVAK.EXE"), b.fresh);
        EXPECT_EQ(Listing(dir), std::set<std::wstring>{L"OVAK.EXE"});
    }
}

TEST_P(PatchUpdate, TheNewBuildAlreadyInstalledIsLeftAsItIs) {
    const std::wstring exe = Setup("patch-setup");
    const std::wstring dir = ScratchDir("patch-game");
    const std::wstring target = dir + L"OVAK.EXE";
    WriteBytes(target, b.fresh);
    // Dated 2001: any write would move the time to now.
    FILETIME then{};
    SYSTEMTIME day{2001, 1, 1, 1, 12, 0, 0, 0};
    ASSERT_TRUE(::SystemTimeToFileTime(&day, &then));
    {
        UniqueFile f(::CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(f && ::SetFileTime(f.Get(), &then, &then, &then));
    }
    ExpectCompletion(exe, dir, "already new");
    EXPECT_EQ(ReadBytes(target), b.fresh);
    WIN32_FILE_ATTRIBUTE_DATA now;
    ASSERT_TRUE(::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &now));
    EXPECT_EQ(::CompareFileTime(&now.ftLastWriteTime, &then), 0) << "the file was written";
    EXPECT_EQ(::CompareFileTime(&now.ftCreationTime, &then), 0) << "the file was made anew";
    EXPECT_EQ(Listing(dir), std::set<std::wstring>{L"OVAK.EXE"});
}

// A file the patch SETUP.exe cannot update, or cannot replace, and no
// container carried: its box, the window staying with its buttons disabled,
// the file kept as it was and nothing else written.
TEST_P(PatchUpdate, AFileItCannotUpdateIsRefusedWithItsBoxAndKept) {
    const std::wstring exe = Setup("patch-setup");
    Bytes edited = b.old;  // the earlier build's size, one byte changed
    edited[edited.size() / 2] ^= 1;
    enum Hold { kFree, kRunning, kReadOnly };
    const auto cannotCreate = [](const std::wstring& d) { return L"ファイル " + d + L"OVAK.EXE を作成できません."; };
    const auto unknown = [](const std::wstring&) { return kUnknownBuildText; };
    const struct {
        const char* name;
        std::optional<Bytes> installed;
        Hold hold;
        std::function<std::wstring(const std::wstring& dir)> text;
    } cases[] = {
        {"another file", OtherFile(), kFree, unknown},
        {"the earlier build's size, other bytes", edited, kFree, unknown},
        {"another program's build", b.foreign, kFree, unknown},
        {"no file", std::nullopt, kFree, [](const std::wstring&) { return kGameNotFoundText; }},
        {"the earlier build, the game running", b.old, kRunning, cannotCreate},
        {"the earlier build, read-only", b.old, kReadOnly, cannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring dir = ScratchDir("patch-game");
        const std::wstring target = dir + L"OVAK.EXE";
        if (c.installed) WriteBytes(target, *c.installed);
        // A running game holds its executable open without sharing it.
        UniqueFile held;
        if (c.hold == kRunning)
            held.Reset(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (c.hold == kReadOnly) {
            ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        SetGameDir(dir);
        auto setup = StartSetup(dir, exe);
        HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
        ASSERT_NE(main, nullptr);
        Click(ButtonsOf(main).start.hwnd);
        MessageBoxView box = WaitForMessageBox(setup->Pid());
        ExpectErrorBox(box, c.text(dir));
        MainButtons buttons = ButtonsOf(main);
        EXPECT_FALSE(buttons.start.enabled);
        EXPECT_FALSE(buttons.exit.enabled);
        DismissBox(box);

        // Whatever the dismissal caused at once has happened once SETUP's
        // window thread has come to rest.
        EXPECT_TRUE(Settle(main)) << "SETUP's window thread went";
        EXPECT_TRUE(setup->Running());
        EXPECT_TRUE(::IsWindowVisible(main));
        EXPECT_FALSE(HasBox(setup->Pid(), box.hwnd)) << "a box followed the refusal";
        held.Reset();
        if (c.installed)
            EXPECT_EQ(ReadBytes(target), *c.installed);
        else
            EXPECT_FALSE(FileExists(target));
        EXPECT_EQ(Listing(dir), c.installed ? std::set<std::wstring>{L"OVAK.EXE"} : std::set<std::wstring>{});

        CloseByTitleBar(main);
        ASSERT_TRUE(setup->WaitForExit());
        EXPECT_EQ(setup->ExitCode(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, PatchUpdate,
                         ::testing::Values(Kind{"SampleGame", SampleBuilds, false},
                                           Kind{"X86_64WithTheStage", ExeReleaseBuilds<true>, true},
                                           Kind{"X86WithTheStage", ExeReleaseBuilds<false>, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
