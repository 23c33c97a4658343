// The update as a person runs it: the start button, the completion box, the
// written file; and every failure with its box, the window staying with its
// buttons disabled.
#include "pe_patch.h"
#include "scenario.h"

#include <cstdio>
#include <functional>
#include <set>

namespace {

std::vector<std::uint8_t> OldGame() { return std::vector<std::uint8_t>(3000, 0x5A); }

void ExpectButtonsDisabled(HWND main) {
    MainButtons b = ButtonsOf(main);
    EXPECT_FALSE(b.start.enabled);
    EXPECT_FALSE(b.exit.enabled);
    EXPECT_FALSE(b.change.enabled);
    EXPECT_FALSE(b.change.visible);
}

struct UpdateCase {
    const char* name;
    bool trailingBackslash;  // GameDir as stored
    WPARAM closeKey;         // how the completion box is closed
};

TEST(Update, TheStartButtonWritesThePayloadAndReportsCompletion) {
    const std::vector<std::uint8_t> payload = ReadBytes(Config().payload);
    ASSERT_FALSE(payload.empty()) << "cannot read the payload";
    const UpdateCase cases[] = {
        {"folder with backslash, box closed with Enter", true, VK_RETURN},
        {"folder without backslash, box closed with Esc", false, VK_ESCAPE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring dir = ScratchDir("update");
        // Either way the file goes into the folder, never beside it: the
        // folder holds OVAK.EXE alone afterwards and its parent gains
        // nothing. (A doubled backslash would name the same file; the
        // failure boxes, which name the path, show it.)
        const std::wstring parent = L"C:\\guitest\\";
        const std::set<std::wstring> besideBefore = Listing(parent);
        std::wstring gameDir = c.trailingBackslash ? dir : dir.substr(0, dir.size() - 1);
        std::wstring target = dir + L"OVAK.EXE";
        WriteBytes(target, OldGame());
        SetGameDir(gameDir);
        MutexWatch mutex;
        {
            auto setup = StartSetup(dir);
            HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(mutex.Open());

            LARGE_INTEGER frequency, clicked, shown;
            ::QueryPerformanceFrequency(&frequency);
            ::QueryPerformanceCounter(&clicked);
            Click(ButtonsOf(main).start.hwnd);
            HWND boxWindow = WaitForTopWindow(setup->Pid(), L"#32770", L"情報");
            ::QueryPerformanceCounter(&shown);
            ASSERT_NE(boxWindow, nullptr) << "no completion box";
            double ms = 1000.0 * double(shown.QuadPart - clicked.QuadPart) / double(frequency.QuadPart);
            std::printf("click to completion box: %.1f ms (payload %zu bytes)\n", ms, payload.size());

            MessageBoxView box = WaitForMessageBox(setup->Pid());
            EXPECT_EQ(box.caption, L"情報");
            EXPECT_EQ(box.text, L"アップデート完了しました");
            EXPECT_EQ(box.icon, MessageBoxView::Information);
            ASSERT_EQ(box.buttons.size(), 1u);
            EXPECT_EQ(box.buttons[0], L"OK");
            RECT r = WindowRect(box.hwnd);
            EXPECT_EQ(r.left, (::GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2) << "box not centred";
            EXPECT_EQ(r.top, (::GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2) << "box not centred";
            ExpectButtonsDisabled(main);
            EXPECT_EQ(ReadBytes(target), payload) << "the target is complete before the box shows";

            PressKey(box.hwnd, c.closeKey);
            ASSERT_TRUE(setup->WaitForExit()) << "SETUP did not end after the completion box";
            EXPECT_EQ(setup->ExitCode(), 0u);
        }
        EXPECT_TRUE(mutex.WasReleased());
        EXPECT_EQ(ReadBytes(target), payload);
        EXPECT_EQ(Listing(dir), std::set<std::wstring>{L"OVAK.EXE"});
        EXPECT_EQ(Listing(parent), besideBefore) << "a file was written beside the folder";
    }
}

struct FailureCase {
    const char* name;
    // Prepares the folder and returns the SETUP.exe to start ("" = the real one).
    std::function<std::wstring(const std::wstring& dir)> prepare;
    std::function<std::wstring(const std::wstring& dir)> gameDir;
    std::function<std::wstring(const std::wstring& dir)> message;
    bool targetExists;  // a previous OVAK.EXE is there and must keep its bytes
};

std::wstring Same(const std::wstring& dir) { return dir; }
std::wstring WithoutBackslash(const std::wstring& dir) { return dir.substr(0, dir.size() - 1); }

TEST(UpdateFailure, EachFailureShowsItsBoxAndLeavesTheWindowWithButtonsDisabled) {
    UniqueFile held;
    const FailureCase cases[] = {
        {"folder missing", [](const std::wstring&) { return std::wstring(); },
         [](const std::wstring& d) { return d + L"missing\\"; },
         [](const std::wstring& d) { return L"ファイル " + d + L"missing\\OVAK.EXE を作成できません."; }, false},
        {"target held open by a running program",
         [&held](const std::wstring& d) {
             held.Reset(::CreateFileW((d + L"OVAK.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             return std::wstring();
         },
         Same, [](const std::wstring& d) { return L"ファイル " + d + L"OVAK.EXE を作成できません."; }, true},
        // The box names the path SETUP made: one backslash between the
        // folder and the file, whether the value ends in one or not.
        {"target held open, folder value without its backslash",
         [&held](const std::wstring& d) {
             held.Reset(::CreateFileW((d + L"OVAK.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             return std::wstring();
         },
         WithoutBackslash, [](const std::wstring& d) { return L"ファイル " + d + L"OVAK.EXE を作成できません."; },
         true},
        {"read-only target",
         [](const std::wstring& d) {
             ::SetFileAttributesW((d + L"OVAK.EXE").c_str(), FILE_ATTRIBUTE_READONLY);
             return std::wstring();
         },
         Same, [](const std::wstring& d) { return L"ファイル " + d + L"OVAK.EXE を作成できません."; }, true},
        {"no payload resource",
         [](const std::wstring& d) {
             return SetupVariant(d, [](auto& image) { RenameRcData(image, L"EXE", L"EXD"); });
         },
         Same, [](const std::wstring&) { return std::wstring(L"EXE リソースが見つかりません."); }, true},
        {"payload cut short",
         [](const std::wstring& d) {
             std::vector<std::uint8_t> container = SetupResource(L"EXE");
             container.resize(container.size() / 2);
             return SetupVariant(d, [&](auto& image) { ReplaceRcData(image, L"EXE", container); });
         },
         Same, [](const std::wstring&) { return std::wstring(L"ストリームからの読み込みエラー."); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring dir = ScratchDir("failure");
        std::wstring gameDir = c.gameDir(dir);
        std::wstring target = (gameDir.back() == L'\\' ? gameDir : gameDir + L"\\") + L"OVAK.EXE";
        if (c.targetExists) WriteBytes(target, OldGame());
        std::wstring exe = c.prepare(dir);
        SetGameDir(gameDir);
        auto setup = StartSetup(dir, exe);
        HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
        ASSERT_NE(main, nullptr);
        auto clicked = std::chrono::steady_clock::now();
        Click(ButtonsOf(main).start.hwnd);
        HWND boxWindow = WaitForTopWindow(setup->Pid(), L"#32770", L"Setup");
        std::printf("click to error box (%s): %.1f ms\n", c.name,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count());
        ASSERT_NE(boxWindow, nullptr) << "no error box";
        MessageBoxView box = WaitForMessageBox(setup->Pid());
        ExpectErrorBox(box, c.message(dir));
        ExpectButtonsDisabled(main);
        DismissBox(box);

        // The window stays, its buttons disabled; no completion box follows:
        // whatever the dismissal caused at once has happened once SETUP's
        // window thread has come to rest.
        EXPECT_TRUE(Settle(main)) << "SETUP's window thread went";
        EXPECT_TRUE(setup->Running());
        EXPECT_TRUE(::IsWindowVisible(main));
        EXPECT_FALSE(HasBox(setup->Pid(), box.hwnd)) << "a box followed the failure";
        ExpectButtonsDisabled(main);
        held.Reset();
        if (c.targetExists)
            EXPECT_EQ(ReadBytes(target), OldGame()) << "the failed update changed the target";
        else
            EXPECT_FALSE(FileExists(target));

        CloseByTitleBar(main);  // the only way on
        ASSERT_TRUE(setup->WaitForExit());
        EXPECT_EQ(setup->ExitCode(), 0u);
    }
}

}  // namespace
