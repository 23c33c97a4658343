// TFileStream over a Windows file handle: opening, size, flush and close.
// No buffer of its own, so every write of the caller reaches the file at
// once (file_stream.cpp).
#include <windows.h>

#include "exceptions.h"
#include "file_stream.h"
#include "text.h"

namespace {

HANDLE Native(const UniqueOsFile& file) { return reinterpret_cast<HANDLE>(file.Get()); }

}  // namespace

TFileStream::TFileStream(const std::string& path, unsigned mode) {
    DWORD access = GENERIC_READ;
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == fmCreate) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
    } else if (mode == fmCreateNew) {
        access = GENERIC_WRITE;
        share = 0;
        disposition = CREATE_NEW;
    } else if (mode & fmOpenReadWrite) {
        access = GENERIC_READ | GENERIC_WRITE;
        share = (mode & fmShareExclusive) ? 0 : FILE_SHARE_READ;
        disposition = OPEN_ALWAYS;
    }
    // SECURITY_SQOS_PRESENT with the identification level: should the path
    // name a pipe, its server may learn who opened it but never act as the
    // opener (the updater may run elevated).
    file_.Reset(reinterpret_cast<std::intptr_t>(
        ::CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr, disposition,
                      FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr)));
    if (!file_) {
        // Reading an existing file fails to open it; the other modes fail to make it.
        if (mode == fmOpenRead) throw EFOpenError(FormatText(kit_text::kFOpenError, path));
        throw EFCreateError(FormatText(kit_text::kFCreateError, path));
    }
}

TFileStream::~TFileStream() = default;

void TFileStream::Close() {
    if (file_ && !::CloseHandle(reinterpret_cast<HANDLE>(file_.Release()))) RaiseWriteError();
}

std::int64_t TFileStream::Size() const {
    LARGE_INTEGER size;
    return ::GetFileSizeEx(Native(file_), &size) ? size.QuadPart : -1;
}

void TFileStream::Flush() {
    if (!::FlushFileBuffers(Native(file_))) RaiseWriteError();
}
