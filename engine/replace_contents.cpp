// The order of a crash-safe replacement. The target is never written: the
// new bytes go to a temporary file created new in the same folder, are
// flushed to the device, and only then take the target's place by one
// rename-like switch (the site's SwitchIn). So a kill, a power cut or a
// failure at any moment leaves the target either untouched or completely
// replaced, and the old file is never read, whatever its size: memory is the
// decoded payload plus the decoder's few MB.
//
// The order also keeps the messages a user sees when several things are
// wrong at once: a target that cannot be replaced is told before a damaged
// payload, as the target used to be opened before decoding began; and a
// damaged payload is found before anything is written.
#include "replace_contents.h"

#include <algorithm>

#include "crc32.h"
#include "decoder.h"
#include "payload_format.h"
#include "exceptions.h"
#include "stream.h"

std::vector<std::uint8_t> DecodeChecked(TStream& source, const std::optional<payload::ChecksumRecord>& check) {
    TMemoryStream decoded;
    // With the record the length is known: room for it at once, so the bytes
    // are never held twice while the buffer grows.
    if (check && check->decodedLength > 0) decoded.SetCapacity(std::size_t(check->decodedLength));
    DecodePayload(source, decoded);
    std::vector<std::uint8_t> bytes = decoded.TakeBytes();
    if (check && (bytes.size() != std::size_t(std::max(check->decodedLength, 0)) ||
                  Crc32(bytes.data(), bytes.size()) != check->crc32))
        throw EReadError(msg::kReadError);
    return bytes;
}

void ReplaceWithPayload(TStream& source, const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    const std::vector<std::uint8_t> bytes = DecodeChecked(source, check);
    TStream& temporary = site.CreateTemporary();
    try {
        for (std::size_t at = 0; at < bytes.size(); at += payload::kBlockSize)
            temporary.WriteBuffer(bytes.data() + at, std::min<std::size_t>(payload::kBlockSize, bytes.size() - at));
        site.CloseTemporary();
        site.SwitchIn();
    } catch (...) {
        site.RemoveTemporary();
        throw;
    }
}
