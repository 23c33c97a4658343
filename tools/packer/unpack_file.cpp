// UnpackFile: one read of the whole container, then the decoder straight
// from that buffer into the background writer.
#include "tools/packer/unpack_file.h"

#include <cstring>
#include <memory>

#include "engine/decoder.h"
#include "engine/payload_format.h"
#include "kit/exceptions.h"
#include "kit/file_stream.h"
#include "tools/packer/background_writer.h"

void UnpackFile(TFileStream& source, TFileStream& destination) {
    const std::int64_t size = source.Size();
    if (size < 0) throw EReadError(msg::kReadError);
    // The decoder may read kSpareInputBytes past the container; they are
    // given values only so that nothing reads memory never written.
    const std::size_t bytes = static_cast<std::size_t>(size);
    std::unique_ptr<std::uint8_t[]> container(new std::uint8_t[bytes + payload::kSpareInputBytes]);
    source.ReadBuffer(container.get(), bytes);
    std::memset(container.get() + bytes, 0, payload::kSpareInputBytes);

    TBackgroundWriter writer(destination);
    DecodePayloadFromMemory(container.get(), bytes, writer);
    writer.Finish();
}
