// The build a SETUP.exe carries: decoded from its container, checked
// against its integrity record, and described by its size, CRC-32 and
// SHA-256 as the packer reports it.
#pragma once

#include <cstdint>
#include <string>

#include "crc32.h"
#include "digest_text.h"
#include "file_system.h"
#include "patch_set.h"
#include "setup_contents.h"
#include "stream.h"

struct BuildDigest {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha256;  // 64 lowercase hex digits
};

BuildDigest DigestOf(const ByteVector& build);
// The CRC-32 as 8 lowercase hex digits.
std::string CrcText(std::uint32_t crc);

// Digests what is written to it and hands it on to `next`, when given;
// with `expected`, also tells whether the bytes written are exactly those.
class DigestStream : public TStream {
public:
    explicit DigestStream(TStream* next = nullptr, const ByteVector* expected = nullptr)
        : next_(next), expected_(expected) {}

    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override;

    BuildDigest Finish();
    bool SameAsExpected() const { return expected_ && same_ && size_ == expected_->size(); }

private:
    TStream* next_;
    const ByteVector* expected_;
    bool same_ = true;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;
    Sha256Hasher sha_;
};

// Decodes the container of a SETUP.exe into `destination` and checks the
// integrity record. Throws Exception ("carries a damaged payload: ...")
// when the container or the record is damaged; a destination that takes
// fewer bytes raises EWriteError.
BuildDigest DecodeCarried(const SetupContents& contents, TStream& destination);

// The new build a patch SETUP.exe makes, by its patch set and integrity
// record; when the whole build is carried too, it is decoded into
// `decoded` and must be that build. Throws as DecodeCarried.
BuildDigest PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded);
