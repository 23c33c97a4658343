// What the update promises whatever happens while it runs: killed at any
// moment, a full or a patched update leaves OVAK.EXE the old file or the new
// one and the next run finishes the job; a close request queued behind the
// start click never hides the outcome; a folder value that names no
// absolute folder writes nothing. Every wait adapts to how fast this run
// really is.
#include "scenario.h"

#include <cstdio>
#include <random>
#include <set>

#include "container_builder.h"
#include "encoder.h"
#include "patch_setup.h"
#include "pe_patch.h"
#include "text.h"

namespace {

// A new build of 32 MiB and a copy of SETUP.exe carrying it. The container
// is written as tokens rather than packed (an exact parse of 32 MiB takes
// seconds): 16 KiB of varied bytes, then copies of them at the farthest
// distance, 4 KiB per token. What matters here is the time the decoded
// bytes take to reach the disk.
struct LargeSetup {
    Bytes payload;
    std::wstring exe;
};
LargeSetup MakeLargeSetup(const std::wstring& dir) {
    constexpr std::size_t kPeriod = 16384, kSize = 32u << 20;
    std::mt19937 rng(7);
    Bytes head(kPeriod);
    for (auto& b : head) b = std::uint8_t(rng() % 5 ? rng() : 0);
    TokenWriter tokens;
    tokens.Literals(head);
    for (std::size_t at = kPeriod; at < kSize; at += 4096) tokens.Far(kPeriod, 4096);
    LargeSetup large;
    large.payload.resize(kSize);
    for (std::size_t i = 0; i < kSize; ++i) large.payload[i] = head[i % kPeriod];
    const Bytes container = tokens.Container(std::int32_t(kSize));
    const auto record = MakeChecksumRecord(large.payload.data(), large.payload.size());
    large.exe = SetupVariant(dir, [&](Bytes& image) {
        ReplaceRcData(image, L"EXE", container);
        ReplaceRcData(image, L"EXESUM", Bytes(record.begin(), record.end()));
    });
    return large;
}

// Old game bytes of another length than the new build and unlike it.
Bytes OldLargeGame() {
    Bytes old(35u << 20);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = std::uint8_t((i * 2654435761u) >> 13);
    return old;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Starts SETUP, presses the start button and returns the time until the
// completion box shows, in milliseconds (-1 when it does not); the box is
// closed and the exit awaited.
double UpdateOnce(const std::wstring& exe, const std::wstring& dir) {
    auto setup = StartSetup(dir, exe);
    HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
    if (!main) return -1;
    const auto clicked = std::chrono::steady_clock::now();
    Click(ButtonsOf(main).start.hwnd);
    const HWND shown = WaitForTopWindow(setup->Pid(), L"#32770");
    const double ms = MsSince(clicked);
    MessageBoxView box = WaitForMessageBox(setup->Pid());
    if (!shown || !box.hwnd || box.text != L"アップデート完了しました") return -1;
    PressKey(box.hwnd, VK_RETURN);
    return setup->WaitForExit() ? ms : -1;
}

// Kills `exe` at moments spread from the click to past the time a whole run
// takes, each time over `old`: OVAK.EXE must be exactly the old or the new
// file, and some kills must land before the switch and some after, or the
// test saw nothing of the write; then a run after a kill (its leftover
// there) finishes the job.
//
// How long a run takes is not known in advance on a shared machine: one
// whole run is timed, and 16 kills are spread over a quarter more than it
// took. Should none of them land after the switch (the runs were slower than
// the timed one), a whole run is timed again and 8 more kills are spread from
// the latest kill to half as much again as the longer of that kill and the
// new run; a kill after the run's end always finds the new file, so a round
// or two suffice even when the machine slows down meanwhile. At most four
// rounds.
void KillAtMoments(const std::wstring& exe, const Bytes& old, const Bytes& fresh, const char* what) {
    const std::wstring dir = ScratchDir("kill");
    const std::wstring target = dir + L"OVAK.EXE";
    SetGameDir(dir);

    WriteBytes(target, old);
    const double whole = UpdateOnce(exe, dir);
    ASSERT_GT(whole, 0) << "the large update did not complete";
    ASSERT_EQ(ReadBytes(target), fresh);
    std::printf("%s (%zu bytes over %zu): %.0f ms from click to box\n", what, fresh.size(), old.size(), whole);

    int leftOld = 0, leftNew = 0;
    double latest = 0;  // the latest moment a kill actually came, after its click
    double from = 0, to = whole * 1.25;
    int count = 16;
    for (int round = 1; round <= 4; ++round) {
        int roundOld = 0, roundNew = 0;
        for (int i = round == 1 ? 0 : 1; i < count; ++i) {
            const double delay = from + (to - from) * i / (count - 1);
            SCOPED_TRACE(testing::Message() << "round " << round << ", killed " << delay << " ms after the click");
            WriteBytes(target, old);
            auto setup = StartSetup(dir, exe);
            HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
            ASSERT_NE(main, nullptr);
            const auto clicked = std::chrono::steady_clock::now();
            Click(ButtonsOf(main).start.hwnd);
            ::Sleep(DWORD(delay));
            const double killedAt = MsSince(clicked);
            setup->Kill();
            latest = std::max(latest, killedAt);
            const Bytes left = ReadBytes(target);
            if (left == old) {
                ++roundOld;
            } else if (left == fresh) {
                ++roundNew;
            } else {
                ADD_FAILURE() << "OVAK.EXE is neither the old nor the new file: "
                              << (FileExists(target) ? std::to_string(left.size()) + " bytes" : std::string("missing"));
            }
            for (const auto& name : Listing(dir))
                EXPECT_TRUE(name == L"OVAK.EXE" || name == L"OVAK.EXE.setup-tmp")
                    << "left behind: " << WideToUtf8(name);
        }
        leftOld += roundOld;
        leftNew += roundNew;
        std::printf(
            "%s, round %d: kills from %.0f to %.0f ms after the click (the latest came at %.0f ms): "
            "%d left the old file, %d the new one\n",
            what, round, from, to, latest, roundOld, roundNew);
        // Done once a kill found the new file: the earliest kills, at the
        // click, find the old one on any machine.
        if (leftNew > 0) break;
        WriteBytes(target, old);
        const double again = UpdateOnce(exe, dir);
        ASSERT_GT(again, 0) << "the large update did not complete";
        std::printf("%s: a whole run now takes %.0f ms from click to box\n", what, again);
        from = latest;
        to = std::max(latest, again) * 1.5;
        count = 9;  // the first of them is `from`, already tried
    }
    std::printf("%s: %d kills left the old file, %d the new one\n", what, leftOld, leftNew);
    EXPECT_GT(leftOld, 0) << "no kill landed before the new file was switched in";
    EXPECT_GT(leftNew, 0) << "no kill landed after the new file was switched in";

    // The run after a kill completes and leaves nothing but OVAK.EXE.
    WriteBytes(target, old);
    WriteBytes(dir + L"OVAK.EXE.setup-tmp", Bytes(1000, 0x77));
    ASSERT_GT(UpdateOnce(exe, dir), 0);
    EXPECT_EQ(ReadBytes(target), fresh);
    EXPECT_EQ(Listing(dir), std::set<std::wstring>{L"OVAK.EXE"});
}

TEST(Kill, AnUpdateKilledAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextRunFinishes) {
    const LargeSetup large = MakeLargeSetup(ScratchDir("kill-setup"));
    KillAtMoments(large.exe, OldLargeGame(), large.payload, "large update");
}

TEST(Kill, APatchedUpdateKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    // A new build of 32 MiB that differs from the old one in four bytes of
    // every 64: the SETUP.exe reads and hashes the old file, applies a patch
    // of 2.5 million steps, checks and writes the result.
    Bytes old(32u << 20);
    std::mt19937 rng(11);
    for (auto& b : old) b = std::uint8_t(rng());
    Bytes fresh = old;
    for (std::size_t i = 0; i < fresh.size(); i += 64)
        for (std::size_t k = 0; k < 4; ++k) fresh[i + k] = std::uint8_t(fresh[i + k] + 1 + k);
    const Bytes patch = PatchOfChangedBytes(old, fresh);
    const std::wstring exe = WritePatchSetup(ScratchDir("kill-setup"), {old}, fresh, false, {patch});
    KillAtMoments(exe, old, fresh, "large patched update");
}

// The same over a patch with the reference stage between two releases of an
// x86-64 program of about 6 MB, whose code and data moved past a grown
// function: the SETUP.exe relocates the old file's references, applies the
// patch, checks and writes the result. Once relocated the builds share
// nearly everything, so the encoder's parse takes long matches all the way;
// most of its few seconds go to sorting the suffixes of both builds, which
// is what bounds the size here.
TEST(Kill, AnUpdatePatchedWithTheReferenceStageKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    const ExeRelease r = MakeExeRelease(true, 20000);
    const auto started = std::chrono::steady_clock::now();
    const Bytes patch = StagePatch(r.old, r.fresh);
    std::printf("stage patch of %zu bytes over %zu bytes made in %.0f ms\n", patch.size(), r.fresh.size(),
                MsSince(started));
    ASSERT_TRUE(CarriesAMovingStage(patch)) << "the patch does not relocate OLD";
    const std::wstring exe = WritePatchSetup(ScratchDir("kill-setup"), {r.old}, r.fresh, false, {patch});
    KillAtMoments(exe, r.old, r.fresh, "large stage-patched update");
}

struct QueuedCloseCase {
    const char* name;
    bool holdTarget;           // a running game holds OVAK.EXE: the update fails
    void (*close)(HWND main);  // the close request typed ahead
    const wchar_t* boxCaption;
    const wchar_t* boxText;
};

// The taskbar's "Close window" posts the close command to the window, with
// no click on it and no key.
void CloseFromTaskbar(HWND main) { ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); }

TEST(QueuedClose, ACloseBehindTheClickWaitsUntilTheUserHasSeenTheOutcome) {
    const std::vector<std::uint8_t> payload = ReadBytes(Config().payload);
    ASSERT_FALSE(payload.empty());
    const std::vector<std::uint8_t> old(4000, 0x3C);
    const QueuedCloseCase cases[] = {
        {"Alt+F4, update completes", false, PressAltF4, L"情報", L"アップデート完了しました"},
        {"taskbar close, update completes", false, CloseFromTaskbar, L"情報", L"アップデート完了しました"},
        {"taskbar close, target held", true, CloseFromTaskbar, L"Setup", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring dir = ScratchDir("queued");
        const std::wstring target = dir + L"OVAK.EXE";
        WriteBytes(target, old);
        SetGameDir(dir);
        UniqueFile held;
        if (c.holdTarget)
            held.Reset(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        auto setup = StartSetup(dir);
        HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
        ASSERT_NE(main, nullptr);
        // The click and the close wait in the queue together.
        Click(ButtonsOf(main).start.hwnd);
        c.close(main);

        MessageBoxView box = WaitForMessageBox(setup->Pid());
        ASSERT_NE(box.hwnd, nullptr) << "no box told the outcome";
        EXPECT_EQ(box.caption, c.boxCaption);
        const std::wstring text = c.boxText ? std::wstring(c.boxText) : L"ファイル " + target + L" を作成できません.";
        EXPECT_EQ(box.text, text);
        // Whatever the held close would cause at once has happened once
        // SETUP's window thread has come to rest.
        EXPECT_TRUE(Settle(box.hwnd)) << "SETUP's window thread went";
        EXPECT_TRUE(::IsWindow(box.hwnd) && ::IsWindowVisible(box.hwnd)) << "the box went without the user";
        EXPECT_TRUE(setup->Running());
        held.Reset();
        EXPECT_EQ(ReadBytes(target), c.holdTarget ? old : payload);

        PressKey(box.hwnd, VK_RETURN);
        // The close held meanwhile now ends the program.
        ASSERT_TRUE(setup->WaitForExit()) << "SETUP did not end after the box";
        EXPECT_EQ(setup->ExitCode(), 0u);
    }
}

// Each value names a folder only if read against something else: SETUP's
// working folder, the current folder of drive C:, an environment variable,
// a device path. Those folders exist here, so that a value taken for a
// folder would be written into: the refusal is what keeps them empty.
TEST(GameDirForms, AValueThatNamesNoAbsoluteFolderWritesNothing) {
    const std::wstring dir = ScratchDir("forms");
    wchar_t expanded[MAX_PATH] = {};
    ASSERT_GT(::ExpandEnvironmentStringsW(L"%ProgramFiles%\\KARVOS\\", expanded, MAX_PATH), 0u);
    const struct {
        std::wstring value;
        std::vector<std::wstring> folders;  // where the value would put OVAK.EXE if taken
    } cases[] = {
        {L"relative\\folder\\", {dir + L"relative\\folder\\"}},
        {L"%ProgramFiles%\\KARVOS\\", {dir + L"%ProgramFiles%\\KARVOS\\", expanded}},
        {L"\\\\.\\" + dir.substr(0, dir.size() - 1), {dir}},
        {L"\\\\?\\" + dir, {dir}},
        {L"C:guitest", {dir + L"guitest\\"}},  // SETUP's working folder is the current folder of C:
    };
    std::vector<std::wstring> made;  // folders outside `dir` this test made, removed at the end
    for (const auto& c : cases)
        for (const auto& folder : c.folders) {
            for (std::size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
                const std::wstring step = folder.substr(0, at + 1);
                if (::CreateDirectoryW(step.c_str(), nullptr) && step.rfind(dir, 0) != 0) made.push_back(step);
            }
            const DWORD attributes = ::GetFileAttributesW(folder.c_str());
            ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                << "no folder " << WideToUtf8(folder);
            ASSERT_FALSE(FileExists(folder + L"OVAK.EXE")) << "a file of an earlier run in " << WideToUtf8(folder);
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.value));
        SetGameDir(c.value);
        auto setup = StartSetup(dir);
        HWND main = WaitForTopWindow(setup->Pid(), kMainClass);
        ASSERT_NE(main, nullptr) << "the value was taken for a missing folder at start";
        Click(ButtonsOf(main).start.hwnd);
        ExpectErrorBox(WaitForMessageBox(setup->Pid()), L"インストール先フォルダを特定できません.");
        for (const auto& folder : c.folders)
            EXPECT_FALSE(FileExists(folder + L"OVAK.EXE")) << "written into " << WideToUtf8(folder);
    }
    // Nothing anywhere in the folders: no file under another name either.
    EXPECT_EQ(Listing(dir), (std::set<std::wstring>{L"%ProgramFiles%", L"guitest", L"relative"}));
    for (const auto& folder :
         {dir + L"relative\\folder\\", dir + L"%ProgramFiles%\\KARVOS\\", std::wstring(expanded), dir + L"guitest\\"})
        EXPECT_TRUE(Listing(folder).empty()) << "something was written into " << WideToUtf8(folder);
    for (auto step = made.rbegin(); step != made.rend(); ++step) ::RemoveDirectoryW(step->c_str());
}

}  // namespace
