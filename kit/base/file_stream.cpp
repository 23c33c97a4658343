// TFileStream's transfers, the same on every platform: the file's one read
// and one write loop (os_file.h). A short count is how a stream reports a
// failure; ReadBuffer and WriteBuffer turn it into the stream errors.
#include "file_stream.h"

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    std::uint32_t error = 0;
    return ReadOsFile(file_.Get(), buffer, count, error);
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    std::uint32_t error = 0;
    return WriteOsFile(file_.Get(), buffer, count, error);
}
