// The algorithms a signature names, read from their DER identifiers: a
// digest algorithm, and a signature algorithm (RSA with PKCS#1 v1.5, alone
// or with its digest, or RSASSA-PSS with its parameters) as the scheme to
// check it by. What this cannot check is named, never guessed.
#pragma once

#include <optional>
#include <string>

#include "der_reader.h"
#include "signature_crypto.h"

// The digest an AlgorithmIdentifier's object identifier names, if one of
// SHA-1, SHA-256, SHA-384 and SHA-512.
std::optional<DigestId> DigestByOid(const Der& oid);

// A digest algorithm's name ("SHA-256", "MD5"), or its dotted identifier.
std::string DigestOidName(const Der& oid);

// How to check a signature made by the AlgorithmIdentifier `algorithm` (a
// SEQUENCE), or nothing when it cannot be checked here, with `unchecked`
// naming it. `plainRsaDigest` is the digest plain rsaEncryption signs with
// (a signer's own digest algorithm); without one, plain rsaEncryption
// names no scheme. Throws PeError when the identifier is malformed.
std::optional<RsaScheme> SchemeOf(const Der& algorithm, std::optional<DigestId> plainRsaDigest, std::string& unchecked);

// Whether a public key's AlgorithmIdentifier names an RSA key (rsaEncryption
// or RSASSA-PSS).
bool IsRsaKeyAlgorithm(const Der& oid);
