// The packer's own file layer: which file a path names, inputs read with
// the system's reason kept when they fail, outputs that replace their
// target only when complete, and where the packer itself lives. Paths are
// UTF-8. Its failures are FileError, in the packer's words with the
// system's reason (the component layer's file streams speak to SETUP.exe's
// users, in their language).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exceptions.h"
#include "os_file.h"
#include "stream.h"

// ByteVector read from or written to a file (named apart from other libraries'
// byte vectors; the type is the same).
using ByteVector = std::vector<std::uint8_t>;

// What failed on a file ("cannot open"), then ": " and the system's reason.
class FileError : public Exception {
public:
    FileError(const std::string& what, std::uint32_t code);
    std::uint32_t Code() const { return code_; }

private:
    std::uint32_t code_;
};

struct FileIdentity {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool readOnly = false;     // POSIX: its owner may not write it; Windows: its read-only attribute
    std::uint64_t device = 0;  // with `index`, the same for every path to one file
    std::uint64_t index = 0;
};

// The file the path names, links followed.
FileIdentity IdentifyFile(const std::string& path);

// A regular file mapped read-only into memory, followed by `spare` zero
// bytes, so that a decoder may read a little past its end. Mapping costs no
// copy, which makes it the fast way to take in a large container. Where a
// file cannot be mapped (not a regular file, an empty one, or on Windows)
// Mapped() is false and the caller reads the file instead. A file that
// another program cuts short while it is mapped ends the packer with SIGBUS,
// as it ends every program that maps its input; the output's target stays
// as it was.
class MappedInput {
public:
    MappedInput(const std::string& path, std::size_t spare);
    ~MappedInput();
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    bool Mapped() const { return base_ != nullptr; }
    const std::uint8_t* Data() const { return static_cast<const std::uint8_t*>(base_); }
    std::size_t Size() const { return size_; }

private:
    void* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t length_ = 0;  // the whole mapping, the spare bytes' pages included
};

// An input file, read as a stream. Opening it throws FileError; a read that
// fails ends the stream early and keeps the system's reason for Check().
class InputFile : public TStream {
public:
    explicit InputFile(const std::string& path);
    ~InputFile() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;  // writes nothing

    // A regular file's size when opened; false for pipes and devices.
    bool Regular() const { return regular_; }
    std::uint64_t Size() const { return size_; }
    // Throws FileError ("cannot read") when a read failed.
    void Check() const;

private:
    UniqueOsFile file_;
    bool regular_ = false;
    std::uint64_t size_ = 0;
    std::uint32_t error_ = 0;
};

// Told the size of an input as it is read (a regular file's size first);
// throws to stop reading one too large for the caller.
using SizeCheck = void (*)(std::uint64_t size);

// Told, as an input is read, the bytes read so far and the file's size (0
// when it is not known: a pipe or a device).
using ReadProgressFn = std::function<void(std::uint64_t done, std::uint64_t size)>;

// The rest of an input after `start`, read to its end (a pipe's size is
// not known beforehand), appended to `start`. Throws FileError, or what
// `check` throws.
ByteVector ReadToEnd(InputFile& file, SizeCheck check, ByteVector start = {}, const ReadProgressFn& progress = {});
ByteVector ReadWholeFile(const std::string& path, SizeCheck check, const ReadProgressFn& progress = {});

// The folder holding the running program (ends without a separator).
std::string OwnExecutableDir();

// An output written to a temporary file beside its target (temp_name.h),
// which Commit flushes, closes and renames over the target. Until then, and
// whenever anything fails, the target stays as it was; an output never
// committed removes its temporary file, and so does an interrupt
// (interrupt.h). Temporary files of the same output that a killed run left
// are removed first. Throws FileError (the caller names the target) when the
// temporary file cannot be made or the output cannot be completed.
class OutputFile : public TStream {
public:
    explicit OutputFile(const std::string& target);
    ~OutputFile() override;

    std::size_t Read(void* buffer, std::size_t count) override;  // reads nothing
    // Writes what it can; a failure keeps the system's reason for Check().
    std::size_t Write(const void* buffer, std::size_t count) override;
    // Throws FileError ("cannot write") when a write failed.
    void Check() const;
    void Commit();
    const std::string& TempPath() const { return temp_; }

private:
    void Discard();

    std::string target_;
    std::string temp_;
    bool open_ = false;
    int interruptSlot_ = -1;
    UniqueOsFile file_;
    std::uint64_t written_ = 0;
    std::uint32_t error_ = 0;
};
