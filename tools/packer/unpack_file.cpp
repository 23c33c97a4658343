// UnpackContainer: the decoder straight from the container's buffer into
// the background writer.
#include "unpack_file.h"

#include "background_writer.h"
#include "decoder.h"

void UnpackContainer(const std::uint8_t* container, std::size_t size, TStream& destination) {
    TBackgroundWriter writer(destination);
    DecodePayloadFromMemory(container, size, writer);
    writer.Finish();
}
