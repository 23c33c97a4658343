// Decoding and digesting the build a SETUP.exe carries, or naming the one
// a patch SETUP.exe makes.
#include "carried_build.h"

#include <cstdio>
#include <cstring>

#include "patch_payload.h"
#include "payload_fault.h"

// Eight hex digits and the terminator fit in the buffer. For example, 0x1a2b becomes "00001a2b".
std::string CrcText(std::uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Each written chunk is compared with the expected bytes at offset Length(). The size test comes
// first so memcmp never reads past the expected bytes, and a zero-size chunk skips memcmp. Once
// same_ is false it stays false, while hashing goes on.
void DigestStream::Counted(const std::uint8_t* bytes, std::size_t size) {
    if (expected_ && same_)
        same_ = size <= expected_->size() - Length() &&
                (size == 0 || std::memcmp(bytes, expected_->data() + Length(), size) == 0);
    sha_.Update(bytes, size);
}

// Pairs the counted length and CRC with the SHA-256 as hex text.
BuildDigest DigestStream::Finish() {
    Sha256Digest digest;
    sha_.Finish(digest.data());
    return {Length(), Crc(), HexDigest(digest)};
}

// A DigestStream with no next stream only digests: the bytes are written once and go nowhere else.
BuildDigest DigestOf(const ByteVector& build) {
    DigestStream digest;
    digest.Write(build.data(), build.size());
    return digest.Finish();
}

// A SETUP.exe always carries its record (SetupContents::HasPayload).
payload::CarriedBytes RecordOf(const SetupContents& contents) {
    return {true, contents.checksumRecord.data(), contents.checksumRecord.size()};
}

payload::CarriedBytes PatchSetOf(const SetupContents& contents) {
    return {contents.hasPatchSet, contents.patchSet.data(), contents.patchSet.size()};
}

// The steps run in order: the container header, then the carried record, then decoding through a
// DigestStream. The DigestStream hands the bytes on to `destination` and digests them. Any result
// other than intact throws through RequireIntactPayload.
BuildDigest DecodeCarried(const SetupContents& contents, TStream& destination) {
    const ByteVector& container = contents.container;
    RequireIntactPayload(payload::CheckContainerHeader(container.data(), container.size()));
    std::optional<payload::ChecksumRecord> record;
    RequireIntactPayload(payload::ReadCarriedRecord(RecordOf(contents), record));
    DigestStream digest(&destination);
    RequireIntactPayload(payload::DecodeHeldContainer(container.data(), container.size(), digest, record));
    return digest.Finish();
}

// The target's size and SHA-256 come from the patch set and its CRC from the record. Without a
// container, nothing is decoded. With one, the decoded build must match the target's size and
// SHA-256; the CRC is not compared here.
BuildDigest PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded) {
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    const BuildDigest target{set.target.size, record.crc32, HexOf(set.target)};
    if (!contents.hasContainer) return target;
    const BuildDigest carried = DecodeCarried(contents, decoded);
    if (carried.size != target.size || carried.sha256 != target.sha256)
        RequireIntactPayload(payload::PayloadResult::kPatchWrongBuild);
    return target;
}
