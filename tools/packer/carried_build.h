// The build a SETUP.exe carries: decoded from its container, checked
// against its integrity record, and described by its size, CRC-32 and
// SHA-256 as the packer reports it.
#pragma once

#include <cstdint>
#include <string>

#include "counting_stream.h"
#include "digest_text.h"
#include "file_system.h"
#include "patch_set.h"
#include "payload_model.h"
#include "setup_contents.h"
#include "sha256.h"

struct BuildDigest {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha256;  // 64 lowercase hex digits
};

BuildDigest DigestOf(const ByteVector& build);
// The CRC-32 as 8 lowercase hex digits.
std::string CrcText(std::uint32_t crc);

// Digests what is written to it (the payload model's counting stream with
// a SHA-256) and hands it on to `next`, when given; with `expected`, also
// tells whether the bytes written are exactly those.
class DigestStream : public payload::TCountingStream {
public:
    explicit DigestStream(TStream* next = nullptr, const ByteVector* expected = nullptr)
        : TCountingStream(next), expected_(expected) {}

    BuildDigest Finish();
    // Whether the bytes written are exactly the expected ones.
    bool SameAsExpected() const { return expected_ && same_ && Length() == expected_->size(); }

private:
    void Counted(const std::uint8_t* bytes, std::size_t size) override;

    const ByteVector* expected_;
    bool same_ = true;
    Sha256Hasher sha_;
};

// The carried resources as the payload's model takes them.
payload::CarriedBytes RecordOf(const SetupContents& contents);
payload::CarriedBytes PatchSetOf(const SetupContents& contents);

// Decodes the container of a SETUP.exe into `destination` and checks the
// integrity record. Throws Exception ("carries a damaged payload: ...")
// when the container or the record is damaged; a destination that takes
// fewer bytes raises EWriteError.
BuildDigest DecodeCarried(const SetupContents& contents, TStream& destination);

// The new build a patch SETUP.exe makes, by its patch set and integrity
// record; when the whole build is carried too, it is decoded into
// `decoded` and must be that build. Throws as DecodeCarried.
BuildDigest PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded);
