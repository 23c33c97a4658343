// UnpackContainer: the decoder straight from the container's buffer into
// the background writer.
#include "tools/packer/unpack_file.h"

#include "engine/decoder.h"
#include "engine/payload_format.h"
#include "tools/packer/background_writer.h"

void UnpackContainer(std::vector<std::uint8_t> container, TStream& destination) {
    // The decoder may read kSpareInputBytes past the container; they are
    // given values only so that nothing reads memory never written.
    const std::size_t size = container.size();
    container.resize(size + payload::kSpareInputBytes, 0);
    TBackgroundWriter writer(destination);
    DecodePayloadFromMemory(container.data(), size, writer);
    writer.Finish();
}
