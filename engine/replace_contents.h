// Replacing a file with a decoded payload so that the file on disk is, at
// every instant, either exactly its old bytes or exactly the new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "payload_checksum.h"
#include "payload_model.h"

class TStream;

// The file operations a replacement needs in the target's folder. The
// updater's own is the Windows one (engine/extract_win.cpp); the tests put
// fakes in its place that fail each operation in turn.
class TReplaceSite {
public:
    virtual ~TReplaceSite() = default;
    // Removes the temporary file a killed run may have left; quiet when
    // there is none.
    virtual void RemoveLeftover() = 0;
    // Raises EFCreateError when the target could not be replaced: its folder
    // is missing, or an existing target is held open, read-only or no disk
    // file. A missing target in an existing folder is no error.
    virtual void CheckTarget() = 0;
    // The size of the target CheckTarget found, -1 when it found none.
    virtual std::int64_t TargetSize() = 0;
    // Reads the target's first `size` bytes into `bytes`; EReadError when
    // it has fewer or cannot be read.
    virtual void ReadTarget(std::uint8_t* bytes, std::size_t size) = 0;
    // Creates the temporary file, new, beside the target; EFCreateError
    // when it cannot be made. The stream lives until CloseTemporary or
    // RemoveTemporary.
    virtual TStream& CreateTemporary() = 0;
    // Flushes the temporary file to the device and closes it; EWriteError
    // when either fails.
    virtual void CloseTemporary() = 0;
    // Puts the closed temporary file in the target's place in one step and
    // makes that durable; EFCreateError when the switch is refused, the
    // target then being as it was.
    virtual void SwitchIn() = 0;
    // After a failure: closes and removes the temporary file. Never raises.
    virtual void RemoveTemporary() noexcept = 0;
};

// The integrity record as the module carries it beside the container: none,
// or bytes that must make one record (payload_checksum.h). It is read only
// after the target check, as every fault of the payload is told after it.
using CarriedRecord = payload::CarriedBytes;

// Every fault the payload's model finds (payload_result.h) is, for the
// player, the one read error: raises EReadError unless `result` is kIntact.
void RequireIntact(payload::PayloadResult result);
// The record, or nullopt when none is carried; bytes of another size than a
// record's are a damaged payload, the read error.
std::optional<payload::ChecksumRecord> ReadRecord(const CarriedRecord& carried);

// The whole replacement: removes a leftover, checks the target, reads the
// record, creates the temporary file and decodes the container from
// `source` into it, checks the decoded length and CRC-32 against the record
// when one is carried (a mismatch is the read error), then flushes, closes
// and switches it in. Without a record only the decoder's own checks stand:
// a container that decodes without error to the length its header gives is
// written. A failure before the switch removes the temporary file and leaves
// the target untouched; the exception goes on.
void ReplaceWithPayload(TStream& source, const CarriedRecord& record, TReplaceSite& site);

// The replacement's steps after the leftover is removed, the target checked
// and the record read, for a caller that took those first steps itself: the
// container decoded and checked as above, or bytes already in memory and already
// checked, written in 1 MiB writes. Either way the file is then flushed,
// closed and switched in; a failure before the switch removes the temporary
// file and the exception goes on.
void SwitchInDecoded(TStream& source, const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site);
void SwitchInBytes(const std::uint8_t* bytes, std::size_t size, TReplaceSite& site);
