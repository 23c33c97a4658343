// A stream over an operating-system file. On Windows it opens the file with
// CreateFileW; elsewhere with open(2). Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "os_file.h"
#include "stream.h"

// Open modes (the values of the component library this layer stands in for).
enum : unsigned {
    fmOpenRead = 0x0000,
    fmOpenReadWrite = 0x0002,
    fmShareExclusive = 0x0010,
    fmCreate = 0xFFFF,     // create or empty; read and write access, no sharing
    fmCreateNew = 0xFF01,  // create a file that must not exist yet; write access, no sharing
};

class TFileStream : public TStream {
public:
    // fmCreate: create the file or empty an existing one.
    // fmOpenRead: open an existing file for reading (sharing reads).
    // fmOpenReadWrite | fmShareExclusive: open or create without emptying,
    // read and write access, no sharing.
    // fmCreateNew: make a new file; an existing one (or a leftover of the
    // same name) is an error, never opened.
    // Raises EFOpenError (fmOpenRead) or EFCreateError naming the path when
    // the file cannot be opened.
    TFileStream(const std::string& path, unsigned mode);
    ~TFileStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;

    std::int64_t Size() const;  // -1 when the system cannot tell
    void Flush();               // what was written, to the device; EWriteError on failure
    // Closes the file now and raises EWriteError when the system reports
    // that what was written could not be kept; later calls do nothing.
    void Close();

private:
    UniqueOsFile file_;
};
