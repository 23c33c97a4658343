// An Authenticode signature read (its DER walked with der_reader.h) and
// checked: the signer's and the issuer's signatures with libgcrypt
// (signature_crypto.h), the recorded digests against the bytes they name.
#include "authenticode.h"

#include <optional>
#include <vector>

#include "der_reader.h"
#include "message_template.h"
#include "pe_messages.h"
#include "signature_algorithm.h"
#include "signature_crypto.h"
#include "x509_certificate.h"

namespace {

constexpr std::uint16_t kCertificateRevision = 0x0200;
constexpr std::uint16_t kPkcsSignedData = 0x0002;
constexpr std::size_t kWinCertificateHeader = 8;

const DerOid kSignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const DerOid kIndirectDataOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const DerOid kMessageDigestOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};

// The one SignerInfo: whom it names, its algorithms, what it signed and its
// signature.
struct Signer {
    Der issuer;  // with serialNumber, when it names its certificate so
    Der serialNumber;
    Der keyIdentifier;       // when it names it by its subject key identifier
    Der digestAlgorithm;     // OID
    Der signedAttributes;    // [0] IMPLICIT SET; absent when the signer signed the content itself
    Der contentDigest;       // the messageDigest attribute
    Der signatureAlgorithm;  // SEQUENCE
    Der signature;           // OCTET STRING
};

// What an Authenticode signature holds.
struct Signature {
    Der imageDigestAlgorithm;  // OID
    Der imageDigest;
    Der content;  // the SpcIndirectDataContent's value, which the signer's messageDigest hashes
    std::vector<X509Certificate> certificates;
    Signer signer;
};

// A signer's signed attributes: the messageDigest's value.
Der MessageDigestOf(const Der& attributes) {
    DerReader list(attributes);
    Der found;
    while (!list.AtEnd()) {
        DerReader attribute(list.Next(der::kSequence));
        const Der type = attribute.Next(der::kOid);
        DerReader values(attribute.Next(der::kSet));
        attribute.RequireEnd();
        if (!IsOid(type, kMessageDigestOid)) continue;
        RequirePe(!found.Present(), pe_msg::kSignatureUnexpected);
        found = values.Next(der::kOctetString);
        values.RequireEnd();
    }
    RequirePe(found.Present(), pe_msg::kSignatureUnexpected);
    return found;
}

Signer ReadSigner(const Der& signerInfos) {
    DerReader signers(signerInfos);
    DerReader fields(signers.Next(der::kSequence));
    signers.RequireEnd();
    Signer signer;
    fields.Next(der::kInteger);  // version
    if (fields.PeekTag() == der::kSequence) {
        DerReader issuerAndSerial(fields.Next(der::kSequence));
        signer.issuer = issuerAndSerial.Next(der::kSequence);
        signer.serialNumber = issuerAndSerial.Next(der::kInteger);
        issuerAndSerial.RequireEnd();
    } else {
        signer.keyIdentifier = fields.Next(der::Primitive(0));
    }
    DerReader algorithm(fields.Next(der::kSequence));
    signer.digestAlgorithm = algorithm.Next(der::kOid);
    signer.signedAttributes = fields.Optional(der::Constructed(0));
    if (signer.signedAttributes.Present()) signer.contentDigest = MessageDigestOf(signer.signedAttributes);
    signer.signatureAlgorithm = fields.Next(der::kSequence);
    signer.signature = fields.Next(der::kOctetString);
    fields.Optional(der::Constructed(1));  // unsigned attributes: a timestamp's countersignature
    fields.RequireEnd();
    return signer;
}

// The PKCS#7 SignedData of a WIN_CERTIFICATE, walked whole: what is read
// must be there in its order, and nothing may follow it but the zeros that
// pad the certificate to 8 bytes.
Signature ReadSignature(const std::uint8_t* bytes, std::size_t size) {
    DerReader outer(bytes, size);
    const Der whole = outer.Next(der::kSequence);
    outer.RequirePaddingOnly();
    RequireWellFormedDer(whole);
    DerReader contentInfo(whole);
    RequirePe(IsOid(contentInfo.Next(der::kOid), kSignedDataOid), pe_msg::kSignatureNotSignedData);
    DerReader explicitSignedData(contentInfo.Next(der::Constructed(0)));
    contentInfo.RequireEnd();
    DerReader signedData(explicitSignedData.Next(der::kSequence));
    explicitSignedData.RequireEnd();
    signedData.Next(der::kInteger);  // version
    signedData.Next(der::kSet);      // digestAlgorithms
    DerReader encapsulated(signedData.Next(der::kSequence));
    RequirePe(IsOid(encapsulated.Next(der::kOid), kIndirectDataOid), pe_msg::kSignatureNotAuthenticode);
    DerReader explicitContent(encapsulated.Next(der::Constructed(0)));
    encapsulated.RequireEnd();
    Signature signature;
    signature.content = explicitContent.Next(der::kSequence);
    explicitContent.RequireEnd();
    DerReader indirectData(signature.content);
    indirectData.Next(der::kSequence);  // SpcAttributeTypeAndOptionalValue
    DerReader digestInfo(indirectData.Next(der::kSequence));
    indirectData.RequireEnd();
    DerReader algorithm(digestInfo.Next(der::kSequence));
    signature.imageDigestAlgorithm = algorithm.Next(der::kOid);
    signature.imageDigest = digestInfo.Next(der::kOctetString);
    digestInfo.RequireEnd();
    if (const Der certificates = signedData.Optional(der::Constructed(0)); certificates.Present()) {
        DerReader list(certificates);
        while (!list.AtEnd()) signature.certificates.push_back(ReadCertificate(list.Next(der::kSequence)));
    }
    signedData.Optional(der::Constructed(1));  // CRLs
    signature.signer = ReadSigner(signedData.Next(der::kSet));
    signedData.RequireEnd();
    return signature;
}

// The certificate the signer names, if the file carries it.
const X509Certificate* SignerCertificate(const Signature& signature) {
    const Signer& signer = signature.signer;
    for (const X509Certificate& certificate : signature.certificates) {
        if (signer.keyIdentifier.Present()) {
            if (certificate.keyIdentifier.Present() &&
                certificate.keyIdentifier.SameContents(signer.keyIdentifier.Contents()))
                return &certificate;
        } else if (certificate.issuer.SameEncoding(signer.issuer) &&
                   certificate.serialNumber.SameContents(signer.serialNumber.Contents())) {
            return &certificate;
        }
    }
    return nullptr;
}

// The image's Authenticode hash over its bytes but the three left out.
std::vector<std::uint8_t> ImageHash(DigestId id, const PeBytes& image, const PeLayout& pe, std::size_t tableAt,
                                    std::size_t tableSize) {
    const std::size_t entry = pe.dataDirectoryOffset + std::size_t(kPeSecurityDir) * 8;
    const std::size_t skipped[][2] = {{pe.checksumOffset, 4}, {entry, 8}, {tableAt, tableSize}};
    Digester digester(id);
    std::size_t from = 0;
    for (const auto& [at, size] : skipped) {
        digester.Update(image.data() + from, at - from);
        from = at + size;
    }
    digester.Update(image.data() + from, image.size() - from);
    return digester.Finish();
}

// The signature's checks, in the order that names the first fault found:
// what cannot be checked, a signature that does not verify, and last
// whether the file is still what was signed.
void Judge(const Signature& signature, const PeBytes& image, const PeLayout& pe, std::size_t tableAt,
           std::size_t tableSize, SignatureCheck& check) {
    const Signer& signer = signature.signer;
    check.algorithm = DigestOidName(signature.imageDigestAlgorithm);
    auto unchecked = [&check](const Template<1>& what, const std::string& name) {
        check.state = SignatureState::kOtherAlgorithm;
        check.detail = FormatText(what, name);
    };
    auto fails = [&check](const char* why) {
        check.state = SignatureState::kDoesNotVerify;
        check.detail = why;
    };
    const std::optional<DigestId> imageDigest = DigestByOid(signature.imageDigestAlgorithm);
    const std::optional<DigestId> signerDigest = DigestByOid(signer.digestAlgorithm);
    if (!imageDigest) return unchecked(pe_msg::kUncheckedDigest, check.algorithm);
    if (!signerDigest) return unchecked(pe_msg::kUncheckedDigest, DigestOidName(signer.digestAlgorithm));
    std::string name;
    const std::optional<RsaScheme> scheme = SchemeOf(signer.signatureAlgorithm, signerDigest, name);
    if (!scheme) return unchecked(pe_msg::kUncheckedSignature, name);

    const X509Certificate* certificate = SignerCertificate(signature);
    if (!certificate) return fails(pe_msg::kSignerCertificateMissing);
    if (!certificate->rsaKey) return unchecked(pe_msg::kUncheckedKey, certificate->keyAlgorithm);
    check.key = FormatText(scheme->pss ? pe_msg::kRsaPssKey : pe_msg::kRsaKey, std::to_string(certificate->key.Bits()));

    // The signer signs its attributes as a SET (their [0] tag replaced), or
    // without attributes the content itself.
    std::vector<std::uint8_t> signedBytes;
    if (signer.signedAttributes.Present()) {
        signedBytes = signer.signedAttributes.Encoding();
        signedBytes[0] = der::kSet;
    } else {
        signedBytes = signature.content.Contents();
    }
    const std::vector<std::uint8_t> signedDigest = DigestOf(scheme->digest, signedBytes.data(), signedBytes.size());
    if (!RsaSignatureVerifies(certificate->key, *scheme, signedDigest, signer.signature.data, signer.signature.size))
        return fails(pe_msg::kSignerSignatureFails);
    if (signer.signedAttributes.Present() &&
        !signer.contentDigest.SameContents(DigestOf(*signerDigest, signature.content.data, signature.content.size)))
        return fails(pe_msg::kSignatureContentChanged);

    // The issuer's signature over the signer's certificate, where the file
    // carries the issuer: any carried certificate of that subject whose
    // signature verifies it will do (a renewed issuer keeps its name).
    bool issuerCarried = false;
    for (const X509Certificate& issuer : signature.certificates) {
        if (!issuer.subject.SameEncoding(certificate->issuer)) continue;
        issuerCarried = true;
        if (!issuer.rsaKey) return unchecked(pe_msg::kUncheckedKey, issuer.keyAlgorithm);
        const std::optional<RsaScheme> issuerScheme = SchemeOf(certificate->signatureAlgorithm, std::nullopt, name);
        if (!issuerScheme) return unchecked(pe_msg::kUncheckedSignature, name);
        const std::vector<std::uint8_t> tbsDigest =
            DigestOf(issuerScheme->digest, certificate->toBeSigned.start, certificate->toBeSigned.Encoding().size());
        if (RsaSignatureVerifies(issuer.key, *issuerScheme, tbsDigest, certificate->signature.data,
                                 certificate->signature.size))
            check.issuerChecked = true;
    }
    if (issuerCarried && !check.issuerChecked) return fails(pe_msg::kCertificateNotByIssuer);

    check.state = signature.imageDigest.SameContents(ImageHash(*imageDigest, image, pe, tableAt, tableSize))
                      ? SignatureState::kVerifies
                      : SignatureState::kChanged;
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
        const Signature signature =
            ReadSignature(image.data() + table.address + kWinCertificateHeader, length - kWinCertificateHeader);
        Judge(signature, image, pe, table.address, table.size, check);
    } catch (const PeError& e) {
        check = SignatureCheck{};
        check.state = SignatureState::kMalformed;
        check.detail = e.Message();
    }
    return check;
}
