// The platform-independent part of the packer's file layer: its failure
// type, an input file's reads, and reading whole inputs through InputFile.
#include "file_system.h"

#include "encoder.h"
#include "messages.h"
#include "os_error.h"

FileError::FileError(const std::string& what, std::uint32_t code)
    : Exception(what + ": " + OsErrorText(code)), code_(code) {}

InputFile::~InputFile() = default;

std::size_t InputFile::Read(void* buffer, std::size_t count) {
    if (error_ != 0) return 0;
    return ReadOsFile(file_.Get(), buffer, count, error_);
}

std::size_t InputFile::Write(const void*, std::size_t) { return 0; }

void InputFile::Check() const {
    if (error_ != 0) throw FileError(packer_msg::kCannotRead, error_);
}

std::size_t OutputFile::Read(void*, std::size_t) { return 0; }

void OutputFile::Check() const {
    if (error_ != 0) throw FileError(packer_msg::kCannotWrite, error_);
}

Bytes ReadWholeFile(const std::string& path) {
    InputFile file(path);
    return ReadToEnd(file);
}

Bytes ReadToEnd(InputFile& file, Bytes start) {
    RequirePackableSize(file.Size());
    // Room for the whole file and the read that finds its end, so a regular
    // file is never moved while it is read (nor when a decoder's spare bytes
    // are added).
    constexpr std::size_t kChunk = 1 << 20;
    Bytes bytes = std::move(start);
    bytes.reserve(std::size_t(file.Size()) + kChunk);
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        const std::size_t got = file.Read(bytes.data() + at, kChunk);
        bytes.resize(at + got);
        if (got < kChunk) break;
        RequirePackableSize(bytes.size());
    }
    file.Check();
    RequirePackableSize(bytes.size());
    return bytes;
}

Bytes ReadFileStart(const std::string& path, std::size_t limit) {
    InputFile file(path);
    Bytes bytes(limit);
    bytes.resize(file.Read(bytes.data(), limit));
    file.Check();
    return bytes;
}
