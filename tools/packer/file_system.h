// What the packer needs of the file system beyond reading a stream: which
// file a path names, outputs that replace their target only when complete,
// and where the packer itself lives. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "kit/stream.h"
#ifdef _WIN32
#include "kit/win_handles.h"
#endif

struct FileIdentity {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    std::uint64_t device = 0;  // with `index`, the same for every path to one file
    std::uint64_t index = 0;
};

// The file the path names, links followed.
FileIdentity IdentifyFile(const std::string& path);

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
#ifdef _WIN32
    UniqueFile handle_;
#else
    int fd_ = -1;
#endif
};
