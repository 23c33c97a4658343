// The order of a crash-safe replacement. The target is never written: the
// new bytes are decoded straight into a temporary file created new in the
// same folder, in the decoder's 1 MiB writes, while their length and CRC-32
// are counted; only when both match the integrity record is the file
// flushed to the device and switched into the target's place by one
// rename-like step (the site's SwitchIn). So a kill, a power cut or a
// failure at any moment leaves the target either untouched or completely
// replaced. The old file is never read and the decoded payload is never
// held whole: memory is the container and the decoder's few MB, whatever
// the payload's size. (A patched update, engine/patch_update.cpp, builds the
// new bytes in memory and hands them to the same order.)
//
// The order also keeps the messages a user sees when several things are
// wrong at once: a target that cannot be replaced is told before any fault
// of the payload (a record of the wrong size included), and a damaged
// payload (malformed, or not what the record says) removes the temporary
// file and never reaches the target.
#include "replace_contents.h"

#include "crc32.h"
#include "decoder.h"
#include "exceptions.h"
#include "payload_format.h"
#include "stream.h"

namespace {

// Passes every write on to the temporary file, counting the bytes and
// their CRC-32 as they go.
class TCountingWriter : public TStream {
public:
    explicit TCountingWriter(TStream& target) : target_(target) {}

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const std::size_t written = target_.Write(buffer, count);
        crc_ = Crc32(buffer, written, crc_);
        length_ += written;
        return written;
    }

    bool Matches(const payload::ChecksumRecord& record) const {
        return record.decodedLength >= 0 && length_ == std::uint64_t(record.decodedLength) && crc_ == record.crc32;
    }

private:
    TStream& target_;
    std::uint32_t crc_ = 0;
    std::uint64_t length_ = 0;
};

// The size of each write of bytes already in memory, as the decoder's.
constexpr std::size_t kWriteSize = 1u << 20;

// Creates the temporary file, lets `write` fill it, then flushes, closes and
// switches it in; any failure removes it.
template <typename Write>
void WriteAndSwitch(TReplaceSite& site, Write write) {
    TStream& temporary = site.CreateTemporary();
    try {
        write(temporary);
        site.CloseTemporary();
        site.SwitchIn();
    } catch (...) {
        site.RemoveTemporary();
        throw;
    }
}

}  // namespace

std::optional<payload::ChecksumRecord> ReadRecord(const CarriedRecord& carried) {
    if (!carried.carried) return std::nullopt;
    if (carried.size != std::size_t(payload::kChecksumRecordSize)) throw EReadError(kit_text::kReadError);
    return payload::ChecksumRecord::Read(carried.bytes);
}

void ReplaceWithPayload(TStream& source, const CarriedRecord& record, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    SwitchInDecoded(source, ReadRecord(record), site);
}

void SwitchInDecoded(TStream& source, const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site) {
    WriteAndSwitch(site, [&](TStream& temporary) {
        TCountingWriter counted(temporary);
        DecodePayload(source, counted);
        if (check && !counted.Matches(*check)) throw EReadError(kit_text::kReadError);
    });
}

void SwitchInBytes(const std::uint8_t* bytes, std::size_t size, TReplaceSite& site) {
    WriteAndSwitch(site, [&](TStream& temporary) {
        for (std::size_t at = 0; at < size; at += kWriteSize)
            temporary.WriteBuffer(bytes + at, size - at < kWriteSize ? size - at : kWriteSize);
    });
}
