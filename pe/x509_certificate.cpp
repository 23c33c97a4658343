// Reading an X.509 certificate's fields (x509_certificate.h).
#include "x509_certificate.h"

#include "pe_image.h"
#include "pe_messages.h"
#include "signature_algorithm.h"

namespace {

// The OID that ReadExtensions looks for; extensions with any other OID are read for their shape
// and then skipped.
const DerOid kSubjectKeyIdentifier = {0x55, 0x1D, 0x0E};

// A BIT STRING's bytes, which must be whole bytes.
Der BitStringBytes(const Der& bits) {
    // A BIT STRING's first content byte counts the unused bits of its last byte, and zero means
    // whole bytes. An empty BIT STRING is rejected too. For example, the contents 00 AB CD give
    // the two bytes AB CD.
    RequirePe(bits.size >= 1 && bits.data[0] == 0, pe_msg::kSignatureUnexpected);
    // The result points into the same bytes, just past the count byte, so nothing is copied.
    Der bytes = bits;
    ++bytes.data;
    --bytes.size;
    return bytes;
}

// An INTEGER's magnitude, without the zero a positive number's sign may need.
std::vector<std::uint8_t> Magnitude(const Der& integer) {
    // Rejects an empty INTEGER and a negative one, which has the top bit of its first byte set.
    RequirePe(integer.size >= 1 && !(integer.data[0] & 0x80), pe_msg::kSignatureUnexpected);
    const std::uint8_t* at = integer.data;
    const std::uint8_t* end = integer.data + integer.size;
    while (end - at > 1 && *at == 0) ++at;
    return {at, end};
}

// SubjectPublicKeyInfo: the key when it is RSA, else its algorithm named.
void ReadPublicKey(const Der& info, X509Certificate& certificate) {
    DerReader fields(info);
    // The AlgorithmIdentifier's parameters are neither read nor required to be absent; only its
    // OID decides.
    DerReader algorithm(fields.Next(der::kSequence));
    const Der oid = algorithm.Next(der::kOid);
    const Der keyBits = fields.Next(der::kBitString);
    // Nothing may follow the key's BIT STRING.
    fields.RequireEnd();
    // For a key that is not RSA, rsaKey stays false and `key` stays empty; only the dotted OID is
    // kept.
    if (!IsRsaKeyAlgorithm(oid)) {
        certificate.keyAlgorithm = DottedOid(oid);
        return;
    }
    // An RSA key is DER again inside the BIT STRING: one SEQUENCE of modulus, then exponent, with
    // nothing after either.
    const Der bytes = BitStringBytes(keyBits);
    DerReader outer(bytes.data, bytes.size);
    DerReader rsaKey(outer.Next(der::kSequence));
    outer.RequireEnd();
    certificate.key.modulus = Magnitude(rsaKey.Next(der::kInteger));
    certificate.key.exponent = Magnitude(rsaKey.Next(der::kInteger));
    rsaKey.RequireEnd();
    certificate.rsaKey = true;
}

// The extensions: the subject key identifier, if any.
void ReadExtensions(const Der& explicitExtensions, X509Certificate& certificate) {
    DerReader outer(explicitExtensions);
    // The extensions field is an explicit [3] that wraps a single SEQUENCE of Extension SEQUENCEs.
    DerReader extensions(outer.Next(der::kSequence));
    outer.RequireEnd();
    while (!extensions.AtEnd()) {
        DerReader extension(extensions.Next(der::kSequence));
        const Der oid = extension.Next(der::kOid);
        // The critical flag may be absent and is not looked at.
        extension.Optional(der::kBoolean);  // critical
        const Der value = extension.Next(der::kOctetString);
        extension.RequireEnd();
        if (!IsOid(oid, kSubjectKeyIdentifier)) continue;
        // The extension's value holds DER in turn: an OCTET STRING whose contents are the
        // identifier. When several such extensions appear, the last one's identifier is kept.
        DerReader identifier(value);
        certificate.keyIdentifier = identifier.Next(der::kOctetString);
        identifier.RequireEnd();
    }
}

}  // namespace

X509Certificate ReadCertificate(const Der& whole) {
    X509Certificate certificate;
    DerReader outer(whole);
    // The signed part is kept whole because the signature covers its exact encoding.
    certificate.toBeSigned = outer.Next(der::kSequence);
    certificate.signatureAlgorithm = outer.Next(der::kSequence);
    certificate.signature = BitStringBytes(outer.Next(der::kBitString));
    outer.RequireEnd();

    DerReader tbs(certificate.toBeSigned);
    // The version is an optional explicit [0]; its value is not checked.
    tbs.Optional(der::Constructed(0));  // version
    certificate.serialNumber = tbs.Next(der::kInteger);
    // This inner algorithm is skipped and never compared with the outer one.
    tbs.Next(der::kSequence);  // the signature algorithm, again
    certificate.issuer = tbs.Next(der::kSequence);
    tbs.Next(der::kSequence);  // validity
    certificate.subject = tbs.Next(der::kSequence);
    ReadPublicKey(tbs.Next(der::kSequence), certificate);
    // The optional fields must come in this order; a field out of order is left unread and fails
    // RequireEnd.
    tbs.Optional(der::Primitive(1));  // issuerUniqueID
    tbs.Optional(der::Primitive(2));  // subjectUniqueID
    if (const Der extensions = tbs.Optional(der::Constructed(3)); extensions.Present())
        ReadExtensions(extensions, certificate);
    tbs.RequireEnd();
    return certificate;
}
