// An X.509 certificate as a signature carries it, read far enough to check
// signatures with it and by it: the signed part (tbsCertificate) whole, its
// serial number, issuer and subject names (compared as encoded), its subject
// key identifier when it has one, its public key, and the issuer's signature
// over it with that signature's algorithm. Nothing here judges trust.
#pragma once

#include <string>

#include "der_reader.h"
#include "signature_crypto.h"

struct X509Certificate {
    Der toBeSigned;            // the tbsCertificate, hashed whole
    Der serialNumber;          // INTEGER
    Der issuer;                // Name, compared by its encoding
    Der subject;               // Name
    Der keyIdentifier;         // the subjectKeyIdentifier's OCTET STRING contents; absent when none
    Der signatureAlgorithm;    // the outer AlgorithmIdentifier (SEQUENCE)
    Der signature;             // the issuer's signature: the BIT STRING's bytes
    bool rsaKey = false;       // whether the key is an RSA key (then `key` holds it)
    std::string keyAlgorithm;  // the key's algorithm, dotted, when it is not
    RsaPublicKey key;
};

// Throws PeError when `certificate` (a SEQUENCE) is not a certificate.
X509Certificate ReadCertificate(const Der& certificate);
