// Reading just enough DER of an Authenticode signature to find the digest it
// records, and computing the image's own.
#include "authenticode.h"

#include <algorithm>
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
                       kExplicit0 = 0xA0, kImplicit0 = 0xA0, kImplicit1 = 0xA1;
const std::vector<std::uint8_t> kSignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const std::vector<std::uint8_t> kIndirectDataOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const std::vector<std::uint8_t> kSha256Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const std::vector<std::uint8_t> kSha1Oid = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
const std::vector<std::uint8_t> kMessageDigestOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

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

    bool AtEnd() const { return at_ == end_; }
    // The next value's identifier, or 0 at the end.
    std::uint8_t PeekTag() const { return at_ < end_ ? *at_ : 0; }
    // Nothing may follow the values read.
    void RequireEnd() const { RequirePe(AtEnd(), pe_msg::kSignatureUnexpected); }
    // Nothing but the zeros that pad a certificate to 8 bytes.
    void RequirePaddingOnly() const {
        RequirePe(end_ - at_ < 8 && std::all_of(at_, end_, [](std::uint8_t b) { return b == 0; }),
                  pe_msg::kSignatureUnexpected);
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// Every value of a span, and of every constructed value in it, down to
// kMaxDepth levels, must be well-formed DER: each length within its parent,
// the values filling it exactly, no identifier of the high-number form.
constexpr int kMaxDepth = 24;

void RequireWellFormed(const Der& parent, int depth) {
    RequirePe(depth < kMaxDepth, pe_msg::kSignatureUnexpected);
    DerReader values(parent);
    while (!values.AtEnd()) {
        const Der value = values.Any();
        RequirePe((value.tag & 0x1F) != 0x1F, pe_msg::kSignatureUnexpected);
        if (value.tag & 0x20) RequireWellFormed(value, depth + 1);
    }
}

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

// The digest algorithm and the digest an Authenticode signature records,
// and what its signer's authenticated attributes say of the content.
struct RecordedDigest {
    Der algorithm;
    Der digest;
    Der content;          // the SpcIndirectDataContent's value, which the signer's messageDigest hashes
    Der signerAlgorithm;  // the signer's digest algorithm
    Der contentDigest;    // the messageDigest attribute; empty when the signer has no attributes
};

// A signer's authenticated attributes: the messageDigest's value.
Der MessageDigestOf(const Der& attributes) {
    DerReader list(attributes);
    Der found;
    while (!list.AtEnd()) {
        DerReader attribute(list.Next(kSequence));
        const Der type = attribute.Next(kOid);
        DerReader values(attribute.Next(kSet));
        attribute.RequireEnd();
        if (!Is(type, kMessageDigestOid)) continue;
        RequirePe(found.data == nullptr, pe_msg::kSignatureUnexpected);
        found = values.Next(kOctetString);
        values.RequireEnd();
    }
    RequirePe(found.data != nullptr, pe_msg::kSignatureUnexpected);
    return found;
}

// The one SignerInfo of an Authenticode signature: its digest algorithm and
// the digest its attributes record of the content.
void ReadSigner(const Der& signerInfos, RecordedDigest& recorded) {
    DerReader signers(signerInfos);
    DerReader signer(signers.Next(kSequence));
    signers.RequireEnd();
    signer.Next(kInteger);  // version
    signer.Any();           // issuerAndSerialNumber, or a subjectKeyIdentifier
    DerReader algorithm(signer.Next(kSequence));
    recorded.signerAlgorithm = algorithm.Next(kOid);
    if (signer.PeekTag() == kImplicit0) recorded.contentDigest = MessageDigestOf(signer.Next(kImplicit0));
    signer.Next(kSequence);                                       // digestEncryptionAlgorithm
    signer.Next(kOctetString);                                    // encryptedDigest
    if (signer.PeekTag() == kImplicit1) signer.Next(kImplicit1);  // unauthenticated attributes
    signer.RequireEnd();
}

// The PKCS#7 SignedData of a WIN_CERTIFICATE, walked whole: what is read
// must be there in its order, and nothing may follow it but the zeros that
// pad the certificate to 8 bytes.
RecordedDigest ReadRecordedDigest(const std::uint8_t* der, std::size_t size) {
    DerReader outer(der, size);
    const Der whole = outer.Next(kSequence);
    outer.RequirePaddingOnly();
    RequireWellFormed(whole, 0);
    DerReader contentInfo(whole);
    RequirePe(Is(contentInfo.Next(kOid), kSignedDataOid), pe_msg::kSignatureNotSignedData);
    DerReader explicitSignedData(contentInfo.Next(kExplicit0));
    contentInfo.RequireEnd();
    DerReader signedData(explicitSignedData.Next(kSequence));
    explicitSignedData.RequireEnd();
    signedData.Next(kInteger);  // version
    signedData.Next(kSet);      // digestAlgorithms
    DerReader encapsulated(signedData.Next(kSequence));
    RequirePe(Is(encapsulated.Next(kOid), kIndirectDataOid), pe_msg::kSignatureNotAuthenticode);
    DerReader explicitContent(encapsulated.Next(kExplicit0));
    encapsulated.RequireEnd();
    RecordedDigest recorded;
    recorded.content = explicitContent.Next(kSequence);
    explicitContent.RequireEnd();
    DerReader indirectData(recorded.content);
    indirectData.Next(kSequence);  // SpcAttributeTypeAndOptionalValue
    DerReader digestInfo(indirectData.Next(kSequence));
    indirectData.RequireEnd();
    DerReader algorithm(digestInfo.Next(kSequence));
    recorded.algorithm = algorithm.Next(kOid);
    recorded.digest = digestInfo.Next(kOctetString);
    digestInfo.RequireEnd();
    if (signedData.PeekTag() == kImplicit0) signedData.Next(kImplicit0);  // certificates
    if (signedData.PeekTag() == kImplicit1) signedData.Next(kImplicit1);  // CRLs
    ReadSigner(signedData.Next(kSet), recorded);
    signedData.RequireEnd();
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

// The digest of data[0, size) by the algorithm `oid` names; empty for one
// this does not compute.
std::vector<std::uint8_t> DigestBy(const Der& oid, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> digest;
    if (Is(oid, kSha256Oid)) {
        digest.resize(kSha256DigestSize);
        Sha256(data, size, digest.data());
    } else if (Is(oid, kSha1Oid)) {
        Sha1Hasher hasher;
        hasher.Update(data, size);
        digest.resize(kSha1DigestSize);
        hasher.Finish(digest.data());
    }
    return digest;
}

bool Same(const Der& recorded, const std::vector<std::uint8_t>& actual) {
    return recorded.size == actual.size() && std::memcmp(recorded.data, actual.data(), actual.size()) == 0;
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
        // What the signer signed must be the content that records the
        // file's digest.
        if (recorded.contentDigest.data) {
            const auto signedContent = DigestBy(recorded.signerAlgorithm, recorded.content.data, recorded.content.size);
            RequirePe(signedContent.empty() || Same(recorded.contentDigest, signedContent),
                      pe_msg::kSignatureContentChanged);
        }
        std::vector<std::uint8_t> actual;
        if (Is(recorded.algorithm, kSha256Oid))
            actual = ImageHash<Sha256Hasher, kSha256DigestSize>(image, pe, table.address, table.size);
        else if (Is(recorded.algorithm, kSha1Oid))
            actual = ImageHash<Sha1Hasher, kSha1DigestSize>(image, pe, table.address, table.size);
        else {
            check.state = SignatureState::kOtherAlgorithm;
            return check;
        }
        check.state = Same(recorded.digest, actual) ? SignatureState::kMatches : SignatureState::kChanged;
    } catch (const PeError& e) {
        check.state = SignatureState::kMalformed;
        check.detail = e.Message();
    }
    return check;
}
