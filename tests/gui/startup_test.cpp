// Start-up: the single-instance guard, a broken form resource, and a
// registry value the lookup rejects.
#include "pe_patch.h"
#include "scenario.h"

#include <functional>
#include <string>

namespace {

// Copies each char of s as one byte, with no terminator added, to build the form text that
// ReplaceRcData puts into the image.
std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

TEST(Startup, ASecondCopyIsTurnedAwayWhileTheFirstRuns) {
    std::wstring dir = ScratchDir("second_copy");
    SetGameDir(dir);
    auto first = StartSetup(dir);
    HWND main = WaitForTopWindow(first->Pid(), kMainClass);
    ASSERT_NE(main, nullptr);

    auto second = StartSetup(dir);
    bool showedWindow = false;
    // Each check looks at every top-level window of the second copy, so a window that is visible
    // at any single check is recorded even if the copy then exits.
    bool exited = WaitFor([&] {
        for (HWND w : TopWindowsOf(second->Pid()))
            if (::IsWindowVisible(w)) showedWindow = true;
        return !second->Running();
    });
    ASSERT_TRUE(exited) << "the second copy kept running";
    // A copy turned away by the guard is expected to end with exit code 1, while a copy closed
    // normally ends with 0.
    EXPECT_EQ(second->ExitCode(), 1u);
    EXPECT_FALSE(showedWindow) << "the second copy showed a window";
    EXPECT_TRUE(::IsWindowVisible(main)) << "the first copy was affected";

    Click(ButtonsOf(main).exit.hwnd);
    ASSERT_TRUE(first->WaitForExit());
    EXPECT_EQ(first->ExitCode(), 0u);

    // Once the first has ended, a new copy runs normally.
    auto third = StartSetup(dir);
    HWND again = WaitForTopWindow(third->Pid(), kMainClass);
    ASSERT_NE(again, nullptr) << "a copy started after the first ended was turned away";
    Click(ButtonsOf(again).exit.hwnd);
    ASSERT_TRUE(third->WaitForExit());
    EXPECT_EQ(third->ExitCode(), 0u);
}

// The guard's name lives as long as the first copy's process: its windows
// are destroyed after the entry point has returned, and a copy started then,
// before the process has ended, is still turned away. A hook (the
// setup_hooks DLL) holds the first copy's main thread in the destruction
// of its main window while the second copy starts.
TEST(Startup, ASecondCopyIsTurnedAwayUntilTheFirstProcessHasEnded) {
    std::wstring dir = ScratchDir("second_copy_late");
    SetGameDir(dir);
    // The DLL is loaded in the driver so that its module handle can be given to SetWindowsHookExW,
    // which brings the hook procedure into SETUP's thread.
    UniqueModule hookDll(::LoadLibraryW(L"setup_hooks.dll"));
    ASSERT_TRUE(hookDll) << "setup_hooks.dll beside the driver";
    auto hookProc =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(hookDll.Get(), "HoldWhenMainWindowGoes")));
    ASSERT_NE(hookProc, nullptr);
    // These are manual-reset named events, so the hook inside SETUP can open them by name, and a
    // set event stays set however late the other side waits.
    UniqueKernelHandle held(::CreateEventW(nullptr, TRUE, FALSE, L"UPDATER_TEST_HELD"));
    UniqueKernelHandle release(::CreateEventW(nullptr, TRUE, FALSE, L"UPDATER_TEST_RELEASE"));
    ASSERT_TRUE(held && release);

    auto first = StartSetup(dir);
    HWND main = WaitForTopWindow(first->Pid(), kMainClass);
    ASSERT_NE(main, nullptr);
    // The hook is set on the main window's thread only, so other processes are not hooked.
    UniqueHook hook(
        ::SetWindowsHookExW(WH_CALLWNDPROC, hookProc, hookDll.Get(), ::GetWindowThreadProcessId(main, nullptr)));
    ASSERT_TRUE(hook);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(held.Get(), static_cast<DWORD>(kPatience.count())), WAIT_OBJECT_0)
        << "the main window was never destroyed";
    // The process is still alive while its main window is held, so the second copy starts in that
    // gap.
    ASSERT_TRUE(first->Running());

    auto second = StartSetup(dir);
    // The release is set before any assertion, so the held thread is let go even when an assertion
    // ends the test early.
    const bool exited = second->WaitForExit();
    ::SetEvent(release.Get());
    ASSERT_TRUE(exited) << "a copy started while the first was ending ran";
    EXPECT_EQ(second->ExitCode(), 1u);
    ASSERT_TRUE(first->WaitForExit());
    EXPECT_EQ(first->ExitCode(), 0u);
}

// Each case has a trace name, an edit applied to SETUP's image, and the exact text the error box
// must show.
struct BrokenForm {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    const wchar_t* message;
};

TEST(Startup, ABrokenFormResourceShowsOneBoxAndEndsWithExitCodeZero) {
    const BrokenForm cases[] = {
        {"main form missing", [](auto& image) { RenameRcData(image, L"TFORM1", L"TFORM2"); },
         L"TFORM1 リソースが見つかりません."},
        {"main form malformed",
         [](auto& image) {
             ReplaceRcData(image, L"TFORM1", Bytes("window TForm1\n  Width = 538\n  Height = wide\nend\n"));
         },
         // ")" is below "." in code points: no period is added.
         L"フォーム リソース TFORM1 が不正です (3 行目)"},
        {"main form lacks a control the window needs",
         [](auto& image) {
             // The dimensions are valid, but the form has no children, so the box names Image1,
             // the control the window needs.
             ReplaceRcData(image, L"TFORM1", Bytes("window TForm1\n Width = 538\n Height = 291\nend\n"));
         },
         L"フォーム リソース TFORM1 が不正です (Image1)"},
        {"main form names an unknown handler",
         [](auto& image) {
             std::vector<std::uint8_t> form = SetupResource(L"TFORM1");
             std::string text(form.begin(), form.end());
             // "OnShow = FormShow" is 17 chars and its replacement is 18, so the text grows by
             // one.
             text.replace(text.find("OnShow = FormShow"), 17, "OnShow = FormPaint");
             // Cutting the text back to form.size() drops its last byte, which keeps the resource
             // at its original length.
             ReplaceRcData(image, L"TFORM1", Bytes(text.substr(0, form.size())));
         },
         L"フォーム リソース TFORM1 が不正です (FormPaint)"},
        {"notice dialog missing", [](auto& image) { RenameRcData(image, L"TFORM3", L"TFORM4"); },
         L"TFORM3 リソースが見つかりません."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and its own patched SETUP.exe.
        std::wstring dir = ScratchDir("broken_form");
        SetGameDir(dir);
        std::wstring exe = SetupVariant(dir, c.edit);
        // The watch is declared outside the inner block so it outlives the SetupProcess;
        // WasReleased runs only after the process has gone.
        MutexWatch mutex;
        {
            auto setup = StartSetup(dir, exe);
            MessageBoxView box = WaitForMessageBox(setup->Pid());
            // The mutex is opened while SETUP still shows the box, so the watch's handle keeps the
            // name alive after SETUP ends.
            EXPECT_TRUE(mutex.Open());
            ExpectErrorBox(box, c.message);
            EXPECT_EQ(FindTopWindow(setup->Pid(), kMainClass), nullptr) << "the main window showed";
            DismissBox(box);
            bool anotherBox = false;
            bool exited = WaitFor([&] {
                // Any visible dialog-class window seen while waiting for the exit counts as a
                // second box.
                if (FindTopWindow(setup->Pid(), L"#32770")) anotherBox = true;
                return !setup->Running();
            });
            ASSERT_TRUE(exited) << "SETUP kept running after the start-up failure";
            EXPECT_FALSE(anotherBox) << "more than one box";
            EXPECT_EQ(setup->ExitCode(), 0u);
        }
        // The process has ended here, so the result tells whether SETUP released the mutex or left
        // it abandoned.
        EXPECT_TRUE(mutex.WasReleased()) << "the mutex was not released";
    }
}

// GameDir of the wrong type: the lookup fails at creation and again after
// the notice; both are shown and the window still opens. With no folder
// known, the start button refuses rather than write into the current folder.
TEST(Startup, LookupErrorsAreShownAndTheStartButtonThenRefusesToWrite) {
    std::wstring dir = ScratchDir("lookup_error");
    // GameDir is stored as a DWORD, the type the lookup rejects.
    SetGameDirDword(1);
    auto setup = StartSetup(dir);
    const std::wstring typeError = L"'GameDir' のデータ型が不正です.";

    MessageBoxView first = WaitForMessageBox(setup->Pid());
    ExpectErrorBox(first, typeError);
    DismissBox(first);
    HWND notice = WaitForTopWindow(setup->Pid(), kNoticeClass);
    ASSERT_NE(notice, nullptr) << "no notice after the failed lookup";
    // The same type error is expected twice: once when the lookup fails at creation and again
    // after this notice button is clicked.
    Click(ControlWithText(notice, L"終了").hwnd);
    MessageBoxView second = WaitForMessageBox(setup->Pid());
    ExpectErrorBox(second, typeError);
    DismissBox(second);

    HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
    ASSERT_NE(main, nullptr) << "the window did not open after the failed lookup";
    MainButtons b = ButtonsOf(main);
    // The start button is still enabled here; the refusal comes only when it is clicked.
    EXPECT_TRUE(b.start.enabled);
    Click(b.start.hwnd);
    MessageBoxView refusal = WaitForMessageBox(setup->Pid());
    ExpectErrorBox(refusal, L"インストール先フォルダを特定できません.");
    DismissBox(refusal);
    // dir is SETUP's working directory, so an OVAK.EXE there would mean SETUP wrote into the
    // current folder.
    EXPECT_FALSE(FileExists(dir + L"OVAK.EXE")) << "wrote OVAK.EXE into the current folder";
    EXPECT_FALSE(ButtonsOf(main).start.enabled);
    CloseByTitleBar(main);
    ASSERT_TRUE(setup->WaitForExit());
    EXPECT_EQ(setup->ExitCode(), 0u);
    DeleteGameDir();
}

}  // namespace
