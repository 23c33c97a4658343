// Reading just enough DER of an Authenticode signature to find the digest it
// records, and computing the image's own.
#include "authenticode.h"

#include <cstring>
#include <vector>

#include "pe_messages.h"
#include "sha1.h"
#include "sha256.h"

namespace {

constexpr std::uint16_t kCertificateRevision = 0x0200;
constexpr std::uint16_t kPkcsSignedData = 0x0002;
constexpr std::size_t kWinCertificateHeader = 8;

// DER identifiers and object identifiers (their encoded bytes).
constexpr std::uint8_t kSequence = 0x30, kSet = 0x31, kOid = 0x06, kInteger = 0x02, kOctetString = 0x04,
                       kExplicit0 = 0xA0;
const std::vector<std::uint8_t> kSignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const std::vector<std::uint8_t> kIndirectDataOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const std::vector<std::uint8_t> kSha256Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const std::vector<std::uint8_t> kSha1Oid = {0x2B, 0x0E, 0x03, 0x02, 0x1A};

struct NamedOid {
    std::vector<std::uint8_t> oid;
    const char* name;
};

const NamedOid kDigestNames[] = {
    {kSha256Oid, "SHA-256"},
    {kSha1Oid, "SHA-1"},
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}, "SHA-384"},
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03}, "SHA-512"},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05}, "MD5"},
};

// A DER value: its identifier and contents.
struct Der {
    std::uint8_t tag = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Reads DER values one after another from a span; every read that does not
// find a well-formed value of the expected identifier throws PeError.
class DerReader {
public:
    DerReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    explicit DerReader(const Der& value) : DerReader(value.data, value.size) {}

    Der Next(std::uint8_t tag) {
        const Der value = Any();
        RequirePe(value.tag == tag, pe_msg::kSignatureUnexpected);
        return value;
    }

    Der Any() {
        RequirePe(end_ - at_ >= 2, pe_msg::kSignatureUnexpected);
        Der value;
        value.tag = *at_++;
        std::size_t length = *at_++;
        if (length & 0x80) {
            const std::size_t count = length & 0x7F;
            // Definite lengths only (DER); indefinite ones (0x80) are BER.
            RequirePe(count >= 1 && count <= 4 && std::size_t(end_ - at_) >= count, pe_msg::kSignatureUnexpected);
            length = 0;
            for (std::size_t i = 0; i < count; ++i) length = length << 8 | *at_++;
        }
        RequirePe(length <= std::size_t(end_ - at_), pe_msg::kSignatureUnexpected);
        value.data = at_;
        value.size = length;
        at_ += length;
        return value;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

bool Is(const Der& oid, const std::vector<std::uint8_t>& expected) {
    return oid.size == expected.size() && std::memcmp(oid.data, expected.data(), oid.size) == 0;
}

// An object identifier's name, or its dotted form.
std::string OidName(const Der& oid) {
    for (const NamedOid& named : kDigestNames)
        if (Is(oid, named.oid)) return named.name;
    std::string text;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < oid.size; ++i) {
        value = value << 7 | (oid.data[i] & 0x7F);
        if (oid.data[i] & 0x80) continue;
        if (text.empty())
            text = value < 80 ? std::to_string(value / 40) + "." + std::to_string(value % 40)
                              : "2." + std::to_string(value - 80);
        else
            text += "." + std::to_string(value);
        value = 0;
    }
    return text;
}

// The digest algorithm and the digest an Authenticode signature records.
struct RecordedDigest {
    Der algorithm;
    Der digest;
};

RecordedDigest ReadRecordedDigest(const std::uint8_t* der, std::size_t size) {
    DerReader outer(der, size);
    DerReader contentInfo(outer.Next(kSequence));
    RequirePe(Is(contentInfo.Next(kOid), kSignedDataOid), pe_msg::kSignatureNotSignedData);
    DerReader explicitSignedData(contentInfo.Next(kExplicit0));
    DerReader signedData(explicitSignedData.Next(kSequence));
    signedData.Next(kInteger);  // version
    signedData.Next(kSet);      // digestAlgorithms
    DerReader encapsulated(signedData.Next(kSequence));
    RequirePe(Is(encapsulated.Next(kOid), kIndirectDataOid), pe_msg::kSignatureNotAuthenticode);
    DerReader explicitContent(encapsulated.Next(kExplicit0));
    DerReader indirectData(explicitContent.Next(kSequence));
    indirectData.Next(kSequence);  // SpcAttributeTypeAndOptionalValue
    DerReader digestInfo(indirectData.Next(kSequence));
    DerReader algorithm(digestInfo.Next(kSequence));
    RecordedDigest recorded;
    recorded.algorithm = algorithm.Next(kOid);
    recorded.digest = digestInfo.Next(kOctetString);
    return recorded;
}

// The image's Authenticode hash over its bytes but the three left out.
template <typename Hasher, std::size_t kSize>
std::vector<std::uint8_t> ImageHash(const PeBytes& image, const PeLayout& pe, std::size_t tableAt,
                                    std::size_t tableSize) {
    const std::size_t entry = pe.dataDirectoryOffset + std::size_t(kPeSecurityDir) * 8;
    const std::size_t skipped[][2] = {{pe.checksumOffset, 4}, {entry, 8}, {tableAt, tableSize}};
    Hasher hasher;
    std::size_t from = 0;
    for (const auto& [at, size] : skipped) {
        hasher.Update(image.data() + from, at - from);
        from = at + size;
    }
    hasher.Update(image.data() + from, image.size() - from);
    std::vector<std::uint8_t> digest(kSize);
    hasher.Finish(digest.data());
    return digest;
}

}  // namespace

SignatureCheck CheckSignature(const PeBytes& image) {
    const PeLayout pe = ReadPeLayout(image);
    const PeDataDirectory table = pe.Directory(image, kPeSecurityDir);
    SignatureCheck check;
    if (table.size == 0) return check;
    try {
        const std::size_t entry = pe.dataDirectoryOffset + std::size_t(kPeSecurityDir) * 8;
        RequirePe(table.address >= entry + 8 && table.address <= image.size() &&
                      table.size <= image.size() - table.address && table.size >= kWinCertificateHeader,
                  pe_msg::kCertificateTableOutside);
        const std::uint32_t length = LoadLE32(image, table.address);
        RequirePe(length >= kWinCertificateHeader && length <= table.size &&
                      LoadLE16(image, table.address + 4) == kCertificateRevision &&
                      LoadLE16(image, table.address + 6) == kPkcsSignedData,
                  pe_msg::kCertificateNotPkcs7);
        const RecordedDigest recorded =
            ReadRecordedDigest(image.data() + table.address + kWinCertificateHeader, length - kWinCertificateHeader);
        check.algorithm = OidName(recorded.algorithm);
        std::vector<std::uint8_t> actual;
        if (Is(recorded.algorithm, kSha256Oid))
            actual = ImageHash<Sha256Hasher, kSha256DigestSize>(image, pe, table.address, table.size);
        else if (Is(recorded.algorithm, kSha1Oid))
            actual = ImageHash<Sha1Hasher, kSha1DigestSize>(image, pe, table.address, table.size);
        else {
            check.state = SignatureState::kOtherAlgorithm;
            return check;
        }
        const bool same = recorded.digest.size == actual.size() &&
                          std::memcmp(recorded.digest.data, actual.data(), actual.size()) == 0;
        check.state = same ? SignatureState::kMatches : SignatureState::kChanged;
    } catch (const PeError& e) {
        check.state = SignatureState::kUnreadable;
        check.detail = e.Message();
    }
    return check;
}
