// Extraction: the payload resource of the running module, decoded into the
// target file through a temporary file beside it.
//
// Why this design: the new bytes are written to "<target>.setup-tmp",
// created new in the target's folder (the same volume, so the switch is a
// rename and never a copy), flushed to the device and closed; then one
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH puts it
// in the target's place. That rename is a single operation of the file
// system: the target name always names a whole file, the old or the new
// one, and a game started at any moment runs one build or the other; with
// write-through it returns only once the switch is on the disk. ReplaceFileW
// would carry more of the old file over, but it works in several steps, and
// a kill between them was seen to leave no OVAK.EXE at all; so the new file
// takes the old one's attributes and creation time before the switch, and
// its security comes from the folder, as for any file made there.
// What changes for the file is its identity: it is a new file under the old
// name, with a new file ID; a hard link to the old file keeps the old bytes,
// and alternate data streams of the old file (a download mark) go with it.
// That is the price of never having a moment in which the only copy of the
// game is half written; writing in place cannot avoid such a moment.
//
// The name of the temporary file is fixed, so a file left by a killed run is
// known by its name and removed at the next run's start; one run at a time
// is what the single-instance guard ensures.
#include <windows.h>

#include <optional>

#include "exceptions.h"
#include "extract.h"
#include "file_stream.h"
#include "patch_set.h"
#include "patch_update.h"
#include "payload_format.h"
#include "replace_contents.h"
#include "resource_stream.h"
#include "text.h"
#include "win_handles.h"

namespace {

constexpr const char* kTemporarySuffix = ".setup-tmp";
// Every open of a path from the registry: a pipe's server may identify the
// opener but never act as it.
constexpr DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
// What the user may have set on the game's executable and expects to stay.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The integrity record beside the container, when the module carries one;
// its bytes stay mapped with the module, and the update reads them after the
// target check.
CarriedRecord CarriedChecksum(HMODULE module, const std::string& name) {
    if (!TResourceStream::Exists(module, name)) return {};
    TResourceStream record(module, name);
    return {true, record.Memory(), record.Size()};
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
        LARGE_INTEGER size;
        if (::GetFileType(target.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(target.Get(), &size)) throw CreateError();
        targetExists_ = true;
        targetSize_ = size.QuadPart;
    }

    std::int64_t TargetSize() override { return targetExists_ ? targetSize_ : -1; }

    void ReadTarget(std::uint8_t* bytes, std::size_t size) override {
        TFileStream target(targetPath_, fmOpenRead);
        target.ReadBuffer(bytes, size);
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
        if (targetExists_) CarryOverFromTarget();
    }

    void SwitchIn() override {
        // Nothing to replace: a rename that fails should a file of the name
        // have appeared meanwhile. Otherwise one that replaces it.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (targetExists_ ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!::MoveFileExW(wideTemporary_.c_str(), wideTarget_.c_str(), flags)) throw CreateError();
    }

    void RemoveTemporary() noexcept override {
        temporary_.reset();
        ::DeleteFileW(wideTemporary_.c_str());
    }

private:
    // What belongs to the file rather than to its bytes and a user may have
    // set or may look at: its attributes and its creation time. Best effort:
    // the update does not fail for them.
    void CarryOverFromTarget() {
        WIN32_FILE_ATTRIBUTE_DATA old;
        if (!::GetFileAttributesExW(wideTarget_.c_str(), GetFileExInfoStandard, &old)) return;
        UniqueFile fresh(::CreateFileW(wideTemporary_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | kNoImpersonation, nullptr));
        if (fresh) ::SetFileTime(fresh.Get(), &old.ftCreationTime, nullptr, nullptr);
        fresh.Reset();
        ::SetFileAttributesW(wideTemporary_.c_str(), old.dwFileAttributes & kKeptAttributes);
    }

    EFCreateError CreateError() const { return EFCreateError(FormatText(kit_text::kFCreateError, targetPath_)); }

    std::string targetPath_, temporaryPath_;
    std::wstring wideTarget_, wideTemporary_;
    bool targetExists_ = false;
    std::int64_t targetSize_ = 0;
    std::optional<TFileStream> temporary_;
};

// The update with the module's container (nullptr when it carries none) and,
// when `patched`, its patch set.
void Update(HMODULE self, bool patched, TStream* container, const std::string& resourceName, std::string targetPath) {
    const CarriedRecord record = CarriedChecksum(self, resourceName + payload::kChecksumResourceSuffix);
    TFolderSite site(std::move(targetPath));
    if (!patched) return ReplaceWithPayload(*container, record, site);
    TResourceStream set(self, payload::kPatchSetResource);
    UpdateFromPatchSet(set.Memory(), set.Size(), container, record, site);
}

}  // namespace

bool ExtractPayload(std::string resourceName, std::string targetPath) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    // A SETUP.exe without a patch set must carry the container (a missing
    // one is told first); a patch SETUP.exe may carry it for any file its
    // set does not know.
    const bool patched = TResourceStream::Exists(self, payload::kPatchSetResource);
    if (!patched || TResourceStream::Exists(self, resourceName)) {
        TResourceStream container(self, resourceName);
        Update(self, patched, &container, resourceName, std::move(targetPath));
    } else {
        Update(self, patched, nullptr, resourceName, std::move(targetPath));
    }
    return true;
}
