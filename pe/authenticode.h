// Whether an image's Authenticode signature still matches the image and is
// well-formed: the PKCS#7 SignedData of the first WIN_CERTIFICATE is walked
// whole (every value well-formed DER, the ContentInfo, SignedData, its
// SpcIndirectDataContent and one SignerInfo in their order, nothing after
// them but padding); the signer's messageDigest attribute must be the
// digest of the SpcIndirectDataContent; and the digest that content records
// (its DigestInfo) is compared with the image's own Authenticode hash, the
// file without its checksum field, the certificate table's data-directory
// entry and the certificate table. Neither the certificate chain nor the
// signature's public-key cryptography (the encryptedDigest) is checked:
// this tells a file changed after signing or a signature damaged in its
// structure or its signed content, never whom to trust; the signing tool
// checks the rest.
#pragma once

#include <string>

#include "pe_image.h"

enum class SignatureState {
    kUnsigned,
    kMatches,         // the recorded digest is the image's
    kChanged,         // it is not: the file was changed after signing
    kOtherAlgorithm,  // a digest algorithm this cannot compute (`detail` names it)
    kMalformed,       // the certificate table or signature is not well-formed (`detail` says why)
};

struct SignatureCheck {
    SignatureState state = SignatureState::kUnsigned;
    std::string algorithm;  // "SHA-256", "SHA-1", another's name or its dotted OID
    std::string detail;     // for kMalformed: what is wrong
};

// Throws PeError when the image's headers cannot be read.
SignatureCheck CheckSignature(const PeBytes& image);
