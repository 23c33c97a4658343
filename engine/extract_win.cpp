// Extraction: the payload resource of the running module, decoded into the
// target file through a temporary file beside it.
//
// Why this design: the new bytes are written to "<target>.setup-tmp",
// created new in the target's folder (the same volume, so the switch is a
// rename and never a copy), flushed to the device and closed; then
// ReplaceFileW puts it in the target's place. ReplaceFileW keeps what
// belongs to the file rather than to its bytes: attributes, security,
// creation time and alternate streams. It renames in one step, so the
// target name always names a whole file, and a game started at any moment
// runs the old build or the new one. Where no target exists yet, a
// write-through MoveFileExW does the same without replacing anything. What
// changes for the file is its identity: it is a new file under the old name,
// with a new file ID, and a hard link to the old file keeps the old bytes.
// That is the price of never having a moment in which the only copy of the
// game is half written; writing in place cannot avoid such a moment.
//
// The name of the temporary file is fixed, so a file left by a killed run is
// known by its name and removed at the next run's start; one run at a time
// is what the single-instance guard ensures.
#include <windows.h>

#include <optional>

#include "engine/extract.h"
#include "engine/payload_format.h"
#include "engine/replace_contents.h"
#include "kit/exceptions.h"
#include "kit/file_stream.h"
#include "kit/resource_stream.h"
#include "kit/text.h"
#include "kit/win_handles.h"

namespace {

constexpr const char* kTemporarySuffix = ".setup-tmp";
// Every open of a path from the registry: a pipe's server may identify the
// opener but never act as it.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
// What the user may have set on the game's executable and expects to stay.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The integrity record beside the container, when the module carries one.
std::optional<payload::ChecksumRecord> ReadChecksum(HMODULE module, const std::string& name) {
    if (!TResourceStream::Exists(module, name)) return std::nullopt;
    TResourceStream record(module, name);
    if (record.Size() != payload::kChecksumRecordSize) throw EReadError(msg::kReadError);
    const std::uint8_t* p = record.Memory();
    return payload::ChecksumRecord{payload::LoadLE32(p), static_cast<std::uint32_t>(payload::LoadLE32(p + 4))};
}

class TFolderSite : public TReplaceSite {
public:
    explicit TFolderSite(std::string targetPath)
        : targetPath_(std::move(targetPath)),
          temporaryPath_(targetPath_ + kTemporarySuffix),
          wideTarget_(Utf8ToWide(targetPath_)),
          wideTemporary_(Utf8ToWide(temporaryPath_)) {}

    void RemoveLeftover() override { ::DeleteFileW(wideTemporary_.c_str()); }

    void CheckTarget() override {
        // Write and delete access without sharing: refused for a file a
        // running program holds (a running game's executable), a read-only
        // file and a folder; granted, the handle is closed at once.
        UniqueFile target(::CreateFileW(wideTarget_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
        if (!target) {
            if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
                targetExists_ = false;
                return;
            }
            throw CreateError();
        }
        if (::GetFileType(target.Get()) != FILE_TYPE_DISK) throw CreateError();
        targetExists_ = true;
    }

    TStream& CreateTemporary() override {
        try {
            temporary_.emplace(temporaryPath_, fmCreateNew);
        } catch (const EFCreateError&) {
            throw CreateError();  // the message names the target, the file the user knows
        }
        return *temporary_;
    }

    void CloseTemporary() override {
        temporary_->Flush();
        temporary_->Close();
        temporary_.reset();
    }

    void SwitchIn() override {
        switching_ = true;
        if (!targetExists_) {
            // Nothing to replace: a rename that fails should a file of the
            // name have appeared meanwhile, and returns once it is on disk.
            if (!::MoveFileExW(wideTemporary_.c_str(), wideTarget_.c_str(), MOVEFILE_WRITE_THROUGH))
                throw CreateError();
            return;
        }
        // ReplaceFileW carries the attributes over on Windows, not on every
        // system that implements it (Wine): the new file takes them first.
        const DWORD attributes = ::GetFileAttributesW(wideTarget_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(wideTemporary_.c_str(), attributes & kKeptAttributes);
        if (!::ReplaceFileW(wideTarget_.c_str(), wideTemporary_.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
            // This error without a backup name means the old file is gone
            // already and the new one still has its temporary name: finish.
            if (::GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
                !::MoveFileExW(wideTemporary_.c_str(), wideTarget_.c_str(), MOVEFILE_WRITE_THROUGH))
                throw CreateError();
        }
        // ReplaceFileW has no write-through of its own: flushing the file
        // under its new name commits the rename with it. Should the game
        // have been started in between, the switch stands unflushed.
        UniqueFile replaced(::CreateFileW(wideTarget_.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
        if (replaced) ::FlushFileBuffers(replaced.Get());
    }

    void RemoveTemporary() noexcept override {
        temporary_.reset();
        // Should a switch have failed half way, with the target gone, the
        // temporary file is the only copy of the game: it stays for the
        // next run, which replaces it.
        if (switching_ && ::GetFileAttributesW(wideTarget_.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        ::DeleteFileW(wideTemporary_.c_str());
    }

private:
    EFCreateError CreateError() const { return EFCreateError(FormatMessage1(msg::kFCreateError, targetPath_)); }

    std::string targetPath_, temporaryPath_;
    std::wstring wideTarget_, wideTemporary_;
    bool targetExists_ = false;
    bool switching_ = false;
    std::optional<TFileStream> temporary_;
};

}  // namespace

bool ExtractPayload(std::string resourceName, std::string targetPath) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    TResourceStream source(self, resourceName);
    const auto check = ReadChecksum(self, resourceName + payload::kChecksumResourceSuffix);
    TFolderSite site(std::move(targetPath));
    ReplaceWithPayload(source, check, site);
    return true;
}
