// Whether an image's Authenticode signature verifies and still matches the
// image. The PKCS#7 SignedData of the first WIN_CERTIFICATE is walked whole
// (every value well-formed DER, the ContentInfo, SignedData, its
// SpcIndirectDataContent, the certificates and one SignerInfo in their
// order, nothing after them but padding). Then, with libgcrypt
// (signature_crypto.h):
// - the signer's signature over its signed attributes must verify with the
//   public key of the certificate it names (RSA, PKCS#1 v1.5 or PSS; SHA-1,
//   SHA-256, SHA-384 or SHA-512);
// - its messageDigest attribute must be the digest of the
//   SpcIndirectDataContent;
// - where the file carries the certificate of the signer's issuer (for a
//   self-signed certificate, itself), the signer's certificate must be
//   signed by it;
// - and the digest the content records (its DigestInfo) must be the image's
//   own Authenticode hash: the file without its checksum field, the
//   certificate table's data-directory entry and the certificate table.
// Whom to trust is not judged: whether the chain leads to a trusted root,
// the certificates' dates and uses, revocation and the timestamp's
// countersignature are the signing tool's to check (osslsigncode verify,
// signtool verify).
#pragma once

#include <string>

#include "pe_image.h"

enum class SignatureState {
    kUnsigned,
    kVerifies,        // every signature verifies and the recorded digest is the image's
    kDoesNotVerify,   // a signature does not verify (`detail` says which)
    kChanged,         // the signatures verify but the recorded digest is not the image's
    kOtherAlgorithm,  // an algorithm this cannot check (`detail` names it)
    kMalformed,       // the certificate table or signature is not well-formed (`detail` says why)
};

struct SignatureCheck {
    SignatureState state = SignatureState::kUnsigned;
    std::string algorithm;       // the image digest's: "SHA-256", "SHA-1", another's name or dotted OID
    std::string key;             // the signer's key, once found: "RSA-2048", "RSA-3072 PSS"
    bool issuerChecked = false;  // the file carries the issuer's certificate, and it signed the signer's
    std::string detail;
};

// Throws PeError when the image's headers cannot be read.
SignatureCheck CheckSignature(const PeBytes& image);
