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

#include "counting_stream.h"
#include "exceptions.h"
#include "payload_model.h"
#include "stream.h"

namespace {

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

void RequireIntact(payload::PayloadResult result) {
    if (result != payload::PayloadResult::kIntact) RaiseReadError();
}

std::optional<payload::ChecksumRecord> ReadRecord(const CarriedRecord& carried) {
    std::optional<payload::ChecksumRecord> record;
    RequireIntact(payload::ReadCarriedRecord(carried, record));
    return record;
}

void ReplaceWithPayload(TStream& source, const CarriedRecord& record, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    SwitchInDecoded(source, ReadRecord(record), site);
}

void SwitchInDecoded(TStream& source, const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site) {
    WriteAndSwitch(site, [&](TStream& temporary) {
        payload::TCountingStream counted(&temporary);
        RequireIntact(payload::DecodeAgainstRecord(source, counted, check));
    });
}

void SwitchInBytes(const std::uint8_t* bytes, std::size_t size, TReplaceSite& site) {
    WriteAndSwitch(site, [&](TStream& temporary) {
        for (std::size_t at = 0; at < size; at += kWriteSize)
            temporary.WriteBuffer(bytes + at, size - at < kWriteSize ? size - at : kWriteSize);
    });
}
