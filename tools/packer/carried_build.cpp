// Decoding and digesting the build a SETUP.exe carries, or naming the one
// a patch SETUP.exe makes.
#include "carried_build.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "decoder.h"
#include "exceptions.h"
#include "file_kind.h"
#include "message_format.h"
#include "messages.h"
#include "patch_payload.h"
#include "payload_checksum.h"
#include "payload_format.h"

namespace {

[[noreturn]] void Damaged(const char* why) { throw Exception(FormatText(packer_msg::kPayloadDamaged, {why})); }

}  // namespace

std::string CrcText(std::uint32_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::size_t DigestStream::Write(const void* buffer, std::size_t count) {
    const auto bytes = static_cast<const std::uint8_t*>(buffer);
    const std::size_t taken = next_ ? next_->Write(buffer, count) : count;
    if (expected_ && same_)
        same_ = size_ + taken <= expected_->size() && std::equal(bytes, bytes + taken, expected_->data() + size_);
    crc_ = Crc32(bytes, taken, crc_);
    sha_.Update(bytes, taken);
    size_ += taken;
    return taken;
}

BuildDigest DigestStream::Finish() {
    Sha256Digest digest;
    sha_.Finish(digest.data());
    return {size_, crc_, HexDigest(digest)};
}

BuildDigest DigestOf(const ByteVector& build) {
    DigestStream digest;
    digest.Write(build.data(), build.size());
    return digest.Finish();
}

BuildDigest DecodeCarried(const SetupContents& contents, TStream& destination) {
    const ByteVector& container = contents.container;
    // What SETUP.exe's decoder requires of it, and nothing more.
    if (container.size() < std::size_t(payload::kHeaderSize) ||
        payload::Header::Read(container.data()).tokenStreamLength < 0)
        Damaged(packer_msg::kPayloadNotContainer);
    if (!TokenStreamFits(container.data(), container.size(), container.size())) Damaged(packer_msg::kPayloadShort);
    if (contents.checksumRecord.size() != std::size_t(payload::kChecksumRecordSize)) Damaged(packer_msg::kRecordSize);
    // The decoder reads a little past the container.
    ByteVector input(container.size() + payload::kSpareInputBytes, 0);
    std::copy(container.begin(), container.end(), input.begin());
    DigestStream digest(&destination);
    try {
        DecodePayloadFromMemory(input.data(), container.size(), digest);
    } catch (const EReadError&) {
        Damaged(packer_msg::kPayloadMalformed);
    }
    const BuildDigest result = digest.Finish();
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    if (record.decodedLength < 0 || std::uint64_t(record.decodedLength) != result.size || record.crc32 != result.crc32)
        Damaged(packer_msg::kRecordMismatch);
    return result;
}

BuildDigest PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded) {
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    const BuildDigest target{set.target.size, record.crc32, HexOf(set.target)};
    if (!contents.hasContainer) return target;
    const BuildDigest carried = DecodeCarried(contents, decoded);
    if (carried.size != target.size || carried.sha256 != target.sha256) Damaged(packer_msg::kPatchWrongBuild);
    return target;
}
