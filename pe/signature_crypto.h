// The cryptography of the signature checks, by libgcrypt: digests (SHA-1,
// SHA-256, SHA-384, SHA-512) over bytes given in pieces, and whether an RSA
// signature (PKCS#1 v1.5 or PSS) over a digest verifies with a public key.
// Nothing here is our own cryptography; the same release of the library
// serves the Linux packer and packer.exe, so both reach the same verdicts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DigestId { kSha1, kSha256, kSha384, kSha512 };

// "SHA-256" and so on, as the packer's reports name them.
const char* DigestName(DigestId id);

class Digester {
public:
    explicit Digester(DigestId id);
    ~Digester();
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    void Update(const std::uint8_t* data, std::size_t size);
    // The digest of everything given; once.
    std::vector<std::uint8_t> Finish();

private:
    struct State;
    State* state_;
};

std::vector<std::uint8_t> DigestOf(DigestId id, const std::uint8_t* data, std::size_t size);

// An RSA public key: modulus and public exponent, unsigned big-endian.
struct RsaPublicKey {
    std::vector<std::uint8_t> modulus;
    std::vector<std::uint8_t> exponent;
    // The modulus's size in bits.
    std::size_t Bits() const;
};

// How an RSA signature is made: PKCS#1 v1.5, or PSS with MGF1 over the same
// digest and the given salt length; and the digest it signs.
struct RsaScheme {
    bool pss = false;
    DigestId digest = DigestId::kSha256;
    std::size_t saltLength = 0;
};

// Whether `signature` is the key's signature, by the scheme, of `digest`
// (the scheme's digest of the signed bytes). Any fault of the key or the
// signature (a wrong length, a value past the modulus) is a signature that
// does not verify.
bool RsaSignatureVerifies(const RsaPublicKey& key, const RsaScheme& scheme, const std::vector<std::uint8_t>& digest,
                          const std::uint8_t* signature, std::size_t signatureSize);
