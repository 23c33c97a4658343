// The platform-independent part of the packer's file layer: its failure
// type, an input file's reads, reading whole inputs through InputFile, and
// an output's writes, commit and discard over the platform's calls
// (file_system_calls.h).
#include "file_system.h"

#include "file_system_calls.h"
#include "interrupt.h"
#include "os_error.h"
#include "os_messages.h"
#include "temp_name.h"

// The message is the packer's words, ": ", then the system's text for code; the code itself stays
// available through Code().
FileError::FileError(const std::string& what, std::uint32_t code)
    : Exception(what + ": " + OsErrorText(code)), code_(code) {}

InputFile::~InputFile() = default;

std::size_t InputFile::Read(void* buffer, std::size_t count) {
    // After a failed read every later read returns 0, so the stream looks ended and error_ keeps
    // the first reason for Check().
    if (error_ != 0) return 0;
    return ReadOsFile(file_.Get(), buffer, count, error_);
}

std::size_t InputFile::Write(const void*, std::size_t) { return 0; }

void InputFile::Check() const {
    if (error_ != 0) throw FileError(packer_os_msg::kCannotRead, error_);
}

ByteVector ReadWholeFile(const std::string& path, SizeCheck check, const ReadProgressFn& progress) {
    InputFile file(path);
    return ReadToEnd(file, check, {}, progress);
}

ByteVector ReadToEnd(InputFile& file, SizeCheck check, ByteVector start, const ReadProgressFn& progress) {
    // check sees the regular file's size first (0 for a pipe), then the byte count after each full
    // chunk, and once more at the end.
    check(file.Size());
    // Room for the whole file and the read that finds its end, so a regular
    // file is never moved while it is read (nor when a decoder's spare bytes
    // are added).
    constexpr std::size_t kChunk = 1 << 20;
    ByteVector bytes = std::move(start);
    // With an empty start and a 3 MiB file, 4 MiB is reserved: three full chunks are read, then a
    // fourth resize to 4 MiB still fits, reads 0 bytes and ends the loop.
    bytes.reserve(std::size_t(file.Size()) + kChunk);
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        const std::size_t got = file.Read(bytes.data() + at, kChunk);
        bytes.resize(at + got);
        if (progress) progress(bytes.size(), file.Regular() ? file.Size() : 0);
        // A short read means either the end or a failure; Check below tells them apart.
        if (got < kChunk) break;
        check(bytes.size());
    }
    file.Check();
    check(bytes.size());
    return bytes;
}

OutputFile::OutputFile(const std::string& target) : target_(OutputTarget(target)) {
    // Leftover temporary files go first, including one bearing this process's id, before this run
    // creates its own.
    RemoveStaleTemps(target_);
    temp_ = TempPathFor(target_, CurrentProcessId());
    std::uint32_t error = 0;
    file_ = CreateTempFile(temp_, target_, error);
    if (!file_) {
        const std::size_t nameAt = NameStart(target_);
        if (nameAt == 0) throw FileError(packer_os_msg::kCannotWriteHere, error);
        // Names the folder without its trailing separator: for "out/a.bin" nameAt is 4, giving
        // "out"; for "/a.bin" nameAt is 1, so the folder stays "/".
        throw FileError(FormatText(packer_os_msg::kCannotWriteIn, target_.substr(0, nameAt > 1 ? nameAt - 1 : 1)),
                        error);
    }
    open_ = true;
    interruptSlot_ = RegisterTempFile(temp_);
}

OutputFile::~OutputFile() { Discard(); }

std::size_t OutputFile::Read(void*, std::size_t) { return 0; }

std::size_t OutputFile::Write(const void* buffer, std::size_t count) {
    if (error_ != 0) return 0;
    const std::size_t done = WriteOsFile(file_.Get(), buffer, count, error_);
    // written_ is still this write's start offset here, so write-back covers just these bytes.
    if (done > 0) StartWriteBack(file_.Get(), written_, done);
    written_ += done;
    return done;
}

void OutputFile::Check() const {
    if (error_ != 0) throw FileError(packer_os_msg::kCannotWrite, error_);
}

void OutputFile::Commit() {
    Check();
    const char* failed = packer_os_msg::kCannotWrite;
    std::uint32_t error = FlushToDisk(file_.Get());
    // Release hands the handle to CloseFile, so Discard will not close it again; the message
    // becomes kCannotReplace only when the rename fails.
    if (error == 0) error = CloseFile(file_.Release());
    if (error == 0) {
        failed = packer_os_msg::kCannotReplace;
        error = RenameOver(temp_, target_);
    }
    if (error != 0) {
        // open_ is still true here, so Discard removes the temporary file and the target stays as
        // it was.
        Discard();
        throw FileError(failed, error);
    }
    UnregisterTempFile(interruptSlot_);
    interruptSlot_ = -1;
    // With open_ false, the destructor's Discard leaves the renamed file alone.
    open_ = false;
}

void OutputFile::Discard() {
    file_.Reset();
    UnregisterTempFile(interruptSlot_);
    interruptSlot_ = -1;
    if (open_) RemoveFile(temp_);
    open_ = false;
}
