// The packer's file system needs on Windows.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "exceptions.h"
#include "file_system.h"
#include "messages.h"
#include "text.h"
#include "win_handles.h"

// Opened with no access rights and FILE_FLAG_BACKUP_SEMANTICS, so a directory opens as well as a
// file, and with every sharing mode, so other open handles are not disturbed. A path that cannot
// be opened reports a file that does not exist.
FileIdentity IdentifyFile(const std::string& path) {
    FileIdentity id;
    UniqueFile h(::CreateFileW(Utf8ToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.Get(), &info)) {
        id.exists = true;
        id.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A pipe or a console device is not a disk file, so it is not regular.
        id.regular = !id.directory && ::GetFileType(h.Get()) == FILE_TYPE_DISK;
        id.device = info.dwVolumeSerialNumber;
        // The index is the two 32-bit halves joined: high 1 and low 2 give 0x100000002. With the
        // volume serial it tells whether two paths name one file.
        id.index = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    }
    return id;
}

// Windows reads its inputs: a view cannot be followed by pages of zeros
// without the placeholder calls of Windows 10.
MappedInput::MappedInput(const std::string&, std::size_t) {}

// base_ stays null, so Mapped() is false on Windows and callers read the file.
MappedInput::~MappedInput() = default;

std::string OwnExecutableDir() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // A count equal to the buffer's length means the path was cut short, so it falls back to ".".
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return ".";
    std::wstring path(buffer, n);
    // Either separator ends the folder; a path without one gives ".".
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "." : WideToUtf8(path.substr(0, slash));
}

OutputFile::OutputFile(const std::string& target) : target_(target) {
    // Shared by every output in the process, so two outputs to one target get different names.
    static std::atomic<unsigned> counter{0};
    // Up to 100 names are tried. Only ERROR_FILE_EXISTS moves on to the next name; any other
    // failure stops the loop at once.
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = target_ + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
        file_.Reset(reinterpret_cast<std::intptr_t>(::CreateFileW(Utf8ToWide(temp_).c_str(), GENERIC_WRITE, 0, nullptr,
                                                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    // Reached when no name could be created.
    if (!file_) throw EFCreateError(packer_msg::kTempFile);
    // Marks that the temporary file exists, so Discard deletes it.
    open_ = true;
}

OutputFile::~OutputFile() { Discard(); }

std::size_t OutputFile::Read(void*, std::size_t) { return 0; }

std::size_t OutputFile::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Each call writes at most 1 GiB, so the count fits a DWORD.
        const DWORD chunk = DWORD(std::min<std::size_t>(count - done, 1u << 30));
        DWORD written = 0;
        // An error or a zero-byte write stops the loop, and the shorter count is returned.
        if (!::WriteFile(reinterpret_cast<HANDLE>(file_.Get()), static_cast<const char*>(buffer) + done, chunk,
                         &written, nullptr) ||
            written == 0)
            break;
        done += written;
    }
    return done;
}

void OutputFile::Commit() {
    const bool flushed = ::FlushFileBuffers(reinterpret_cast<HANDLE>(file_.Get())) != 0;
    // Released before closing, so Discard's Reset cannot close the handle a second time. Both
    // steps run before either result is checked.
    const bool closed = ::CloseHandle(reinterpret_cast<HANDLE>(file_.Release())) != 0;
    if (!flushed || !closed) {
        Discard();
        throw EWriteError(packer_msg::kWriteFailed);
    }
    // Replaces an existing target and returns only once the move is written through.
    if (!::MoveFileExW(Utf8ToWide(temp_).c_str(), Utf8ToWide(target_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Discard();
        throw EWriteError(packer_msg::kReplaceFailed);
    }
    // The temporary file is now the target, so the destructor must not delete it.
    open_ = false;
}

void OutputFile::Discard() {
    file_.Reset();
    if (open_) ::DeleteFileW(Utf8ToWide(temp_).c_str());
    open_ = false;
}
