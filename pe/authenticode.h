// Whether an image's Authenticode signature still matches the image: the
// digest the signature records (the DigestInfo of its
// SpcIndirectDataContent, in the PKCS#7 SignedData of the first
// WIN_CERTIFICATE) compared with the image's own Authenticode hash, the
// file without its checksum field, the certificate table's data-directory
// entry and the certificate table. Neither the certificate nor the
// signature's own cryptography is checked: this tells a file changed after
// signing, never whom to trust.
#pragma once

#include <string>

#include "pe_image.h"

enum class SignatureState {
    kUnsigned,
    kMatches,         // the recorded digest is the image's
    kChanged,         // it is not: the file was changed after signing
    kOtherAlgorithm,  // a digest algorithm this cannot compute (`detail` names it)
    kUnreadable,      // the certificate table or signature cannot be read (`detail` says why)
};

struct SignatureCheck {
    SignatureState state = SignatureState::kUnsigned;
    std::string algorithm;  // "SHA-256", "SHA-1", another's name or its dotted OID
    std::string detail;     // for kUnreadable: what cannot be read
};

// Throws PeError when the image's headers cannot be read.
SignatureCheck CheckSignature(const PeBytes& image);
