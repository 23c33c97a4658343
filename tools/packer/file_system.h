// What the packer needs of the file system beyond reading a stream: which
// file a path names, outputs that replace their target only when complete,
// and where the packer itself lives. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os_file.h"
#include "stream.h"

struct FileIdentity {
    bool exists = false;
    bool regular = false;
    bool directory = false;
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

// The folder holding the running program (ends without a separator).
std::string OwnExecutableDir();

// An output written to a temporary file beside its target, which Commit
// flushes, closes and renames over the target. Until then, and whenever
// anything fails, the target stays as it was; an output never committed
// removes its temporary file. Throws Exception (the packer's message, the
// caller names the target) when the temporary file cannot be made or the
// output cannot be completed.
class OutputFile : public TStream {
public:
    explicit OutputFile(const std::string& target);
    ~OutputFile() override;

    std::size_t Read(void* buffer, std::size_t count) override;  // reads nothing
    std::size_t Write(const void* buffer, std::size_t count) override;
    void Commit();

private:
    void Discard();

    std::string target_;
    std::string temp_;
    bool open_ = false;
    UniqueOsFile file_;
    std::uint64_t written_ = 0;
};
