// Extraction on Windows files: the payload resources of this test program
// written into real files, and every failure leaving the previous bytes and
// showing its exact message.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "exceptions.h"
#include "extract.h"
#include "file_stream.h"
#include "payload_format.h"
#include "resource_stream.h"
#include "text.h"
#include "win_handles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A missing file leaves the stream failed, so the iterator pair is empty and an empty vector comes
// back; tests use this to compare contents without checking existence first.
Bytes ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}
// The trunc flag makes each call replace the whole file, so a shorter write never keeps the tail
// of a longer earlier one.
void WriteAll(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// The expected bytes come from this test program's own resources, since GetModuleHandleW(nullptr)
// names the running executable.
Bytes Resource(const char* name) {
    TResourceStream s(::GetModuleHandleW(nullptr), name);
    return Bytes(s.Memory(), s.Memory() + s.Size());
}
// ExtractPayload takes UTF-8 strings, so the Japanese folder parameter must pass through this
// conversion to reach it intact.
std::string Utf8(const fs::path& p) { return WideToUtf8(p.wstring()); }
// Holds only file names, as a set, so order does not matter; an exact match shows that no
// temporary or partial file was left beside the target.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(Utf8(e.path().filename()));
    return names;
}

// Runs an extraction and returns the exception's message, or "" on success.
// The flag ExtractPayload returns is true whenever it returns (failures are
// exceptions) and its caller never looks at it; what an extraction did is
// checked in the folder.
template <typename E = Exception>
std::string Extract(const std::string& resource, const std::string& target) {
    // Only E is caught, so any other exception type escapes and fails the test; naming EReadError
    // or EFCreateError therefore also checks the kind of failure.
    try {
        ExtractPayload(resource, target);
        return "";
    } catch (const E& e) {
        return e.what();
    }
}
// Overload for paths: it converts the path to UTF-8 and forwards to the string version.
template <typename E = Exception>
std::string Extract(const std::string& resource, const fs::path& target) {
    return Extract<E>(resource, Utf8(target));
}

// Each test runs twice, under an ASCII folder and under a Japanese one that contains a space.
class Extraction : public ::testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        // Each test gets its own folder named after the test, cut to 40 characters; it is wiped
        // first so a previous run's files cannot change the listing.
        dir_ = fs::temp_directory_path() / GetParam() /
               Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        target_ = dir_ / L"OVAK.EXE";
    }
    // A test may leave the target read-only, so owner write is restored before removal; the
    // error_code forms keep cleanup from throwing.
    void TearDown() override {
        std::error_code ec;
        if (fs::exists(target_)) fs::permissions(target_, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_, target_;
    // The previous contents that every failing extraction must leave untouched.
    const Bytes old_ = Bytes(123457, 0x6F);
};

TEST_P(Extraction, WritesANewFileAndClosesIt) {
    EXPECT_EQ(Extract("EXE", target_), "");
    EXPECT_EQ(ReadAll(target_), Resource("GOODRAW"));
    EXPECT_EQ(Listing(dir_), std::set<std::string>{"OVAK.EXE"});
    // Closed on return: another opener gets the file at once, exclusively.
    UniqueFile again(
        ::CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(again);
}

TEST_P(Extraction, OverwritesALongerFileToTheDecodedLength) {
    // If the old file were only overwritten and not cut to the decoded length, its tail would
    // survive and the comparison would fail.
    WriteAll(target_, Bytes(900000, 1));
    EXPECT_EQ(Extract("EXE", target_), "");
    EXPECT_EQ(ReadAll(target_), Resource("GOODRAW"));
}

TEST_P(Extraction, AContainerWithoutRecordStillUpdatesAndAnEmptyOneGivesAnEmptyFile) {
    WriteAll(target_, old_);
    EXPECT_EQ(Extract("NOSUM", target_), "");
    EXPECT_EQ(ReadAll(target_), Resource("GOODRAW"));
    // An empty payload must still leave a file, truncated to zero bytes rather than left with the
    // previous contents.
    EXPECT_EQ(Extract("EMPTY", target_), "");
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_EQ(fs::file_size(target_), 0u);
}

TEST_P(Extraction, AMissingResourceNeverTouchesTheTarget) {
    // The resource is looked up before the target is opened: with no file none is created, and an
    // existing file is left as it was.
    EXPECT_EQ(Extract<EResNotFound>("NOPE", target_), "NOPE リソースが見つかりません");
    EXPECT_FALSE(fs::exists(target_));
    WriteAll(target_, old_);
    EXPECT_EQ(Extract<EResNotFound>("NOPE", target_), "NOPE リソースが見つかりません");
    EXPECT_EQ(ReadAll(target_), old_);
}

TEST_P(Extraction, AMissingDirectoryNamesThePathAsPassed) {
    // The message must repeat the path exactly as it was passed, backslashes included, and nothing
    // may be created in the folder.
    const std::string path = Utf8(dir_) + "\\missing\\OVAK.EXE";
    EXPECT_EQ(Extract<EFCreateError>("EXE", path), "ファイル " + path + " を作成できません");
    EXPECT_EQ(Listing(dir_), std::set<std::string>{});
}

TEST_P(Extraction, ADamagedOrCutPayloadLeavesThePreviousBytes) {
    for (const char* resource : {"DAMAGED", "SHORT"}) {
        SCOPED_TRACE(resource);
        // Runs once over an existing file and once with none, so a failed read neither changes nor
        // creates the target.
        WriteAll(target_, old_);
        EXPECT_EQ(Extract<EReadError>(resource, target_), "ストリームからの読み込みエラー");
        EXPECT_EQ(ReadAll(target_), old_);
        EXPECT_EQ(Listing(dir_), std::set<std::string>{"OVAK.EXE"});
        // Where there was no file, none is left.
        fs::remove(target_);
        EXPECT_EQ(Extract<EReadError>(resource, target_), "ストリームからの読み込みエラー");
        EXPECT_EQ(Listing(dir_), std::set<std::string>{});
    }
}

TEST_P(Extraction, AReadOnlyTargetCannotBeCreatedAndKeepsItsContent) {
    WriteAll(target_, old_);
    ASSERT_TRUE(::SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_READONLY));
    // If a write open still succeeds on the read-only file, the process can bypass the attribute
    // and the test would prove nothing, so it is skipped.
    UniqueFile probe(::CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (probe) GTEST_SKIP() << "read-only files are writable here (run as root with CAP_DAC_OVERRIDE)";
    EXPECT_EQ(Extract<EFCreateError>("EXE", target_), "ファイル " + Utf8(target_) + " を作成できません");
    ::SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(target_), old_);
}

TEST_P(Extraction, ATargetHeldOpenByAnotherProcessIsRefused) {
    WriteAll(target_, old_);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path helper = fs::path(self).parent_path() / L"hold_file.exe";
    // Manual-reset named events: the helper opens the target and then sets ready, and it waits for
    // quit before releasing the file.
    UniqueKernelHandle ready(::CreateEventW(nullptr, TRUE, FALSE, L"updater_test_ready"));
    UniqueKernelHandle quit(::CreateEventW(nullptr, TRUE, FALSE, L"updater_test_quit"));
    std::wstring command =
        L"\"" + helper.wstring() + L"\" \"" + target_.wstring() + L"\" updater_test_ready updater_test_quit";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    // However slow the machine: the bound only ends a run that fails, and a
    // helper that ended is not waited for.
    const HANDLE readyOrEnded[] = {ready.Get(), process.Get()};
    // Waiting on either the event or the process means a helper that exits early returns index 1
    // at once, failing fast instead of waiting out the bound.
    ASSERT_EQ(::WaitForMultipleObjects(2, readyOrEnded, FALSE, 120000), WAIT_OBJECT_0) << "hold_file did not start";

    EXPECT_EQ(Extract<EFCreateError>("EXE", target_), "ファイル " + Utf8(target_) + " を作成できません");
    ::SetEvent(quit.Get());
    ::WaitForSingleObject(process.Get(), 120000);
    EXPECT_EQ(ReadAll(target_), old_);
}

TEST_P(Extraction, ALeftoverOfAKilledRunIsRemovedByTheNextRunWhateverItsOutcome) {
    // The leftover is longer than the payload: none of its bytes may end up
    // in the file switched in.
    const fs::path leftover = dir_ / L"OVAK.EXE.setup-tmp";
    const struct {
        const char* resource;
        std::string error;
        Bytes after;
    } cases[] = {
        {"EXE", "", Resource("GOODRAW")},
        {"DAMAGED", "ストリームからの読み込みエラー", old_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        WriteAll(target_, old_);
        // The leftover is 5000 bytes longer than the payload, so any reuse of it without
        // truncation would leave extra bytes in the target.
        WriteAll(leftover, Bytes(Resource("GOODRAW").size() + 5000, 0x11));
        EXPECT_EQ(Extract(c.resource, target_), c.error);
        EXPECT_EQ(ReadAll(target_), c.after);
        EXPECT_EQ(Listing(dir_), std::set<std::string>{"OVAK.EXE"});
    }
}

TEST_P(Extraction, ARecordOfAnotherSizeIsTheReadErrorToldAfterTheTargetCheck) {
    WriteAll(target_, old_);
    EXPECT_EQ(Extract<EReadError>("ODDSUM", target_), "ストリームからの読み込みエラー");
    EXPECT_EQ(ReadAll(target_), old_);
    EXPECT_EQ(Listing(dir_), std::set<std::string>{"OVAK.EXE"});
    // A target that cannot be replaced is told first.
    fs::remove(target_);
    // With a folder at the target, the create error must be reported before the read error that
    // ODDSUM would otherwise raise.
    ASSERT_TRUE(fs::create_directory(target_));
    EXPECT_EQ(Extract<EFCreateError>("ODDSUM", target_), "ファイル " + Utf8(target_) + " を作成できません");
    fs::remove(target_);
}

TEST_P(Extraction, AnOldFileOfGigabytesIsNeverRead) {
    // 3 GiB, sparse: reading it would take more memory than a 32-bit process has.
    {
        UniqueFile old(::CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(old);
        LARGE_INTEGER end;
        // Moving the end pointer to 3 GiB and setting the end gives a large file without writing
        // its bytes; extraction must succeed without reading them.
        end.QuadPart = 3LL << 30;
        ASSERT_TRUE(::SetFilePointerEx(old.Get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(old.Get()));
    }
    EXPECT_EQ(Extract("EXE", target_), "");
    EXPECT_EQ(ReadAll(target_), Resource("GOODRAW"));
}

TEST_P(Extraction, TheReplacedFileKeepsItsAttributes) {
    WriteAll(target_, old_);
    ASSERT_TRUE(::SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Some file systems drop the hidden attribute; the test is skipped there, since nothing could
    // be checked.
    if (!(::GetFileAttributesW(target_.c_str()) & FILE_ATTRIBUTE_HIDDEN))
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    EXPECT_EQ(Extract("EXE", target_), "");
    EXPECT_EQ(ReadAll(target_), Resource("GOODRAW"));
    EXPECT_TRUE(::GetFileAttributesW(target_.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_P(Extraction, ATargetThatIsAFolderIsRefused) {
    ASSERT_TRUE(fs::create_directory(target_));
    EXPECT_EQ(Extract<EFCreateError>("EXE", target_), "ファイル " + Utf8(target_) + " を作成できません");
    EXPECT_TRUE(fs::is_directory(target_));
    EXPECT_EQ(Listing(dir_), std::set<std::string>{"OVAK.EXE"});
    fs::remove(target_);
}

TEST_P(Extraction, AFullDiskLeavesThePreviousBytes) {
    // Runs only when UPDATER_FULL_DISK is set, and then assumes drive F: is the small disk.
    const char* mount = std::getenv("UPDATER_FULL_DISK");
    if (!mount) GTEST_SKIP() << "no small disk to fill (scripts/test mounts one when run as root)";
    const fs::path dir = fs::path(L"F:\\") / GetParam();
    std::error_code ec;
    fs::remove_all(dir, ec);
    ASSERT_TRUE(fs::create_directories(dir, ec)) << "drive F: is not the small disk";
    const fs::path target = dir / L"OVAK.EXE", filler = dir / L"filler";
    const Bytes old(100000, 0x33);
    WriteAll(target, old);
    {  // Fill the disk, then free 64 KB: less than the payload needs.
        std::ofstream f(filler, std::ios::binary);
        const Bytes chunk(4096, 0);
        // Writes 4 KiB chunks until a write fails, meaning the disk is full.
        while (f.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()))) {
        }
    }
    // Frees 64 KiB, or the whole filler if it is smaller, so the BIG payload cannot fit; the
    // extraction must then fail with a write error and leave only the target and filler.
    fs::resize_file(filler, fs::file_size(filler) > 65536 ? fs::file_size(filler) - 65536 : 0);

    EXPECT_EQ(Extract<EWriteError>("BIG", target), "ストリームへの書き込みエラー");
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"OVAK.EXE", "filler"}));
    fs::remove_all(dir, ec);
}

// Instances are named by index, so test names stay ASCII even for the Japanese folder.
INSTANTIATE_TEST_SUITE_P(Paths, Extraction, ::testing::Values(L"updater_extract", L"ゲーム フォルダ"),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("Ascii") : std::string("Japanese");
                         });

}  // namespace
