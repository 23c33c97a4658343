// Digest and signature algorithm identifiers (signature_algorithm.h).
#include "signature_algorithm.h"

#include "pe_image.h"
#include "pe_messages.h"

namespace {

const DerOid kSha1 = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
const DerOid kSha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const DerOid kSha384 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
const DerOid kSha512 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
const DerOid kMd5 = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};

// PKCS#1's identifiers, 1.2.840.113549.1.1.n.
DerOid Pkcs1(std::uint8_t n) { return {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, n}; }
const DerOid kRsaEncryption = Pkcs1(1), kMgf1 = Pkcs1(8), kRsaPss = Pkcs1(10);

struct RsaWithDigest {
    DerOid oid;
    DigestId digest;
};
// Only identifiers that name their own digest are listed. Plain rsaEncryption is absent because
// its digest comes from the caller.
const RsaWithDigest kRsaWithDigests[] = {
    {Pkcs1(5), DigestId::kSha1},
    {Pkcs1(11), DigestId::kSha256},
    {Pkcs1(12), DigestId::kSha384},
    {Pkcs1(13), DigestId::kSha512},
};

// A small non-negative INTEGER's value.
std::size_t SmallInteger(const Der& integer) {
    // One to four content bytes are accepted, with the sign bit clear. For example, bytes 00 80
    // give 128, while a lone 80 byte is refused as negative; five bytes are refused as too wide.
    RequirePe(integer.size >= 1 && integer.size <= 4 && !(integer.data[0] & 0x80), pe_msg::kSignatureUnexpected);
    std::size_t value = 0;
    for (std::size_t i = 0; i < integer.size; ++i) value = value << 8 | integer.data[i];
    return value;
}

// A hash AlgorithmIdentifier (SEQUENCE { OID, NULL or nothing }): its digest,
// or nothing with `unchecked` naming it.
std::optional<DigestId> HashAlgorithm(const Der& algorithm, std::string& unchecked) {
    DerReader fields(algorithm);
    const Der oid = fields.Next(der::kOid);
    // The NULL parameter may be absent. Anything after it is refused by RequireEnd as a PeError.
    if (!fields.AtEnd()) fields.Next(der::kNull);
    fields.RequireEnd();
    const std::optional<DigestId> digest = DigestByOid(oid);
    // An unknown digest is not an error: for example, MD5 returns nothing and sets unchecked to
    // "MD5" for the caller to report.
    if (!digest) unchecked = DigestOidName(oid);
    return digest;
}

// RSASSA-PSS-params: the hash (SHA-1 unless given), MGF1 over the same hash,
// the salt length (20 unless given) and the one trailer field there is.
std::optional<RsaScheme> PssScheme(DerReader& fields, std::string& unchecked) {
    // These defaults stand for any field the parameters leave out. With no parameters at all, the
    // hash and MGF1 are both SHA-1, so they match and the scheme is returned with salt 20.
    RsaScheme scheme;
    scheme.pss = true;
    scheme.digest = DigestId::kSha1;
    scheme.saltLength = 20;
    DigestId mgfDigest = DigestId::kSha1;
    if (!fields.AtEnd()) {
        DerReader params(fields.Next(der::kSequence));
        // The tagged fields are looked for in the order [0] to [3]. Anything left after them fails
        // params.RequireEnd.
        if (const Der hash = params.Optional(der::Constructed(0)); hash.Present()) {
            DerReader inner(hash);
            const auto digest = HashAlgorithm(inner.Next(der::kSequence), unchecked);
            inner.RequireEnd();
            if (!digest) return std::nullopt;
            scheme.digest = *digest;
        }
        if (const Der mask = params.Optional(der::Constructed(1)); mask.Present()) {
            DerReader inner(mask);
            DerReader generator(inner.Next(der::kSequence));
            inner.RequireEnd();
            const Der function = generator.Next(der::kOid);
            if (!IsOid(function, kMgf1)) {
                unchecked = "RSASSA-PSS with the mask generation function " + DottedOid(function);
                return std::nullopt;
            }
            const auto digest = HashAlgorithm(generator.Next(der::kSequence), unchecked);
            generator.RequireEnd();
            if (!digest) return std::nullopt;
            mgfDigest = *digest;
        }
        if (const Der salt = params.Optional(der::Constructed(2)); salt.Present()) {
            DerReader inner(salt);
            scheme.saltLength = SmallInteger(inner.Next(der::kInteger));
            inner.RequireEnd();
        }
        if (const Der trailer = params.Optional(der::Constructed(3)); trailer.Present()) {
            DerReader inner(trailer);
            // A trailer other than 1 is treated as malformed and throws, rather than being
            // reported as unchecked.
            RequirePe(SmallInteger(inner.Next(der::kInteger)) == 1, pe_msg::kSignatureUnexpected);
            inner.RequireEnd();
        }
        params.RequireEnd();
    }
    fields.RequireEnd();
    // Only a scheme whose MGF1 digest matches its hash can be checked. For example, a hash of
    // SHA-256 with MGF1 left at its SHA-1 default returns nothing and names both digests.
    if (mgfDigest != scheme.digest) {
        unchecked =
            std::string("RSASSA-PSS with ") + DigestName(scheme.digest) + " and MGF1 over " + DigestName(mgfDigest);
        return std::nullopt;
    }
    return scheme;
}

}  // namespace

std::optional<DigestId> DigestByOid(const Der& oid) {
    if (IsOid(oid, kSha1)) return DigestId::kSha1;
    if (IsOid(oid, kSha256)) return DigestId::kSha256;
    if (IsOid(oid, kSha384)) return DigestId::kSha384;
    if (IsOid(oid, kSha512)) return DigestId::kSha512;
    return std::nullopt;
}

std::string DigestOidName(const Der& oid) {
    if (const auto digest = DigestByOid(oid)) return DigestName(*digest);
    if (IsOid(oid, kMd5)) return "MD5";
    return DottedOid(oid);
}

std::optional<RsaScheme> SchemeOf(const Der& algorithm, std::optional<DigestId> plainRsaDigest,
                                  std::string& unchecked) {
    DerReader fields(algorithm);
    const Der oid = fields.Next(der::kOid);
    // The PSS parameters are read from the same reader, so PssScheme's own RequireEnd covers
    // whatever follows the OID.
    if (IsOid(oid, kRsaPss)) return PssScheme(fields, unchecked);
    // The PKCS#1 v1.5 identifiers carry NULL parameters, or none.
    if (!fields.AtEnd()) fields.Next(der::kNull);
    fields.RequireEnd();
    // Plain rsaEncryption takes the caller's digest. Without one it falls through, matches no
    // entry in the table, and is named by its dotted OID.
    if (IsOid(oid, kRsaEncryption) && plainRsaDigest) return RsaScheme{false, *plainRsaDigest, 0};
    for (const RsaWithDigest& known : kRsaWithDigests)
        if (IsOid(oid, known.oid)) return RsaScheme{false, known.digest, 0};
    unchecked = DottedOid(oid);
    return std::nullopt;
}

bool IsRsaKeyAlgorithm(const Der& oid) { return IsOid(oid, kRsaEncryption) || IsOid(oid, kRsaPss); }
