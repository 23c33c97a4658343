// The packer's file system needs on Windows.
//
// Temporary files: OUT is written as OUT.packer-tmp-<pid>, created new and
// held open without read or write sharing until it is renamed (delete
// sharing only, for the interrupt handler). A run that is killed outright
// leaves its file behind; the next run writing OUT removes every
// OUT.packer-tmp-<pid> whose process is not running (or is its own: it has
// made none yet) and that it can open exclusively, which no file a live
// writer holds allows. The removal is the exclusive open's
// FILE_FLAG_DELETE_ON_CLOSE.
#include <windows.h>

#include "file_system.h"
#include "file_system_calls.h"
#include "os_error.h"
#include "os_messages.h"
#include "temp_name.h"
#include "text.h"
#include "win_handles.h"

FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity id;
    UniqueFile h(::CreateFileW(Utf8ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.Get(), &info)) {
        id.exists = true;
        id.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        id.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        id.regular = !id.directory && ::GetFileType(h.Get()) == FILE_TYPE_DISK;
        id.device = info.dwVolumeSerialNumber;
        id.index = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    return id;
}

// Windows reads its inputs: a view cannot be followed by pages of zeros
// without the placeholder calls of Windows 10.
MappedInput::MappedInput(const std::string&, std::size_t) {}

MappedInput::~MappedInput() = default;

std::string OwnExecutableDir() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return ".";
    std::wstring path(buffer, n);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : WideToUtf8(path.substr(0, slash));
}

InputFile::InputFile(const std::string& path) {
    file_.Reset(reinterpret_cast<std::intptr_t>(::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file_) throw FileError(packer_os_msg::kCannotOpen, LastOsError());
    const HANDLE h = reinterpret_cast<HANDLE>(file_.Get());
    LARGE_INTEGER size{};
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileSizeEx(h, &size)) {
        regular_ = true;
        size_ = std::uint64_t(size.QuadPart);
    }
}

namespace {

bool Running(std::uint64_t pid) {
    if (pid > 0xFFFFFFFFu) return false;
    UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid)));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    return ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

std::uint32_t ResultOf(BOOL done) { return done ? 0 : LastOsError(); }

}  // namespace

std::uint64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

std::string OutputTarget(const std::string& path) { return path; }

std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

void RemoveStaleTemps(const std::string& target) {
    const std::size_t nameAt = NameStart(target);
    const std::string folder = target.substr(0, nameAt), name = target.substr(nameAt);
    WIN32_FIND_DATAW found{};
    const UniqueFind search(::FindFirstFileW(Utf8ToWide(TempPatternFor(target)).c_str(), &found));
    if (!search) return;
    const std::uint64_t self = CurrentProcessId();
    do {
        const std::string entry = WideToUtf8(found.cFileName);
        const auto owner = TempOwner(entry, name);
        if (!owner || (*owner != self && Running(*owner)) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        UniqueFile stale(::CreateFileW(Utf8ToWide(folder + entry).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    } while (::FindNextFileW(search.Get(), &found));
}

UniqueOsFile CreateTempFile(const std::string& temp, const std::string&, std::uint32_t& error) {
    UniqueOsFile file(
        reinterpret_cast<std::intptr_t>(::CreateFileW(Utf8ToWide(temp).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) error = LastOsError();
    return file;
}

void StartWriteBack(std::intptr_t, std::uint64_t, std::size_t) {}

std::uint32_t FlushToDisk(std::intptr_t file) { return ResultOf(::FlushFileBuffers(reinterpret_cast<HANDLE>(file))); }

std::uint32_t CloseFile(std::intptr_t file) { return ResultOf(::CloseHandle(reinterpret_cast<HANDLE>(file))); }

// A read-only target (replaced only with --force) is replaced all the same
// and its successor made read-only, as a replaced file keeps its
// permissions on POSIX.
std::uint32_t RenameOver(const std::string& from, const std::string& to) {
    const std::wstring target = Utf8ToWide(to);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly) ::SetFileAttributesW(target.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    const std::uint32_t error = ResultOf(
        ::MoveFileExW(Utf8ToWide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    if (readOnly) {
        const DWORD now = ::GetFileAttributesW(target.c_str());
        if (now != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(target.c_str(), now | FILE_ATTRIBUTE_READONLY);
    }
    return error;
}

void RemoveFile(const std::string& path) { ::DeleteFileW(Utf8ToWide(path).c_str()); }
