// Digests and RSA signature checks through libgcrypt's public interface
// (signature_crypto.h): the library is set up once, without secure memory
// (nothing secret is handled: only public keys and digests of public
// bytes), and every value handed to it is built as an S-expression from
// unsigned big-endian numbers.
#include "signature_crypto.h"

#include <gcrypt.h>

#include <memory>

namespace {

// The function-local static runs the setup once, even with concurrent callers. The Digester
// constructor and RsaSignatureVerifies call it before any other library use. The version check
// comes first, and secure memory is disabled before initialization is declared finished.
void RequireLibrary() {
    static const bool ready = [] {
        gcry_check_version(GCRYPT_VERSION);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

int LibraryAlgorithm(DigestId id) {
    switch (id) {
    case DigestId::kSha1:
        return GCRY_MD_SHA1;
    case DigestId::kSha256:
        return GCRY_MD_SHA256;
    case DigestId::kSha384:
        return GCRY_MD_SHA384;
    case DigestId::kSha512:
        return GCRY_MD_SHA512;
    }
    // Every enumerator is handled above, so this return is reached only for a value outside
    // DigestId.
    return GCRY_MD_NONE;
}

// The digest's name in libgcrypt's S-expressions.
const char* SexpName(DigestId id) {
    switch (id) {
    case DigestId::kSha1:
        return "sha1";
    case DigestId::kSha256:
        return "sha256";
    case DigestId::kSha384:
        return "sha384";
    case DigestId::kSha512:
        return "sha512";
    }
    return "";
}

// These owning handles release the library's objects on each early return in RsaSignatureVerifies.
struct SexpRelease {
    void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpRelease>;
struct MpiRelease {
    void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using Mpi = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, MpiRelease>;

// An unsigned big-endian number; null when the library refuses it.
Mpi Unsigned(const std::uint8_t* data, std::size_t size) {
    gcry_mpi_t mpi = nullptr;
    // A zero length returns null before the library is asked, so an empty modulus, exponent or
    // signature makes verification false.
    if (size == 0 || gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, data, size, nullptr) != 0) return nullptr;
    return Mpi(mpi);
}

}  // namespace

const char* DigestName(DigestId id) {
    switch (id) {
    case DigestId::kSha1:
        return "SHA-1";
    case DigestId::kSha256:
        return "SHA-256";
    case DigestId::kSha384:
        return "SHA-384";
    case DigestId::kSha512:
        return "SHA-512";
    }
    return "";
}

struct Digester::State {
    gcry_md_hd_t handle = nullptr;
    int algorithm = GCRY_MD_NONE;
};

Digester::Digester(DigestId id) : state_(new State) {
    RequireLibrary();
    state_->algorithm = LibraryAlgorithm(id);
    // The destructor does not run when a constructor throws, so state_ is deleted here before
    // bad_alloc is thrown.
    if (gcry_md_open(&state_->handle, state_->algorithm, 0) != 0) {
        delete state_;
        throw std::bad_alloc();
    }
}

Digester::~Digester() {
    gcry_md_close(state_->handle);
    delete state_;
}

void Digester::Update(const std::uint8_t* data, std::size_t size) {
    // Empty writes are skipped, so a null pointer with size 0 never reaches the library.
    if (size) gcry_md_write(state_->handle, data, size);
}

std::vector<std::uint8_t> Digester::Finish() {
    // gcry_md_read finalizes the digest and returns memory owned by the handle, so it is copied
    // into the vector before the handle can be closed.
    const unsigned char* digest = gcry_md_read(state_->handle, state_->algorithm);
    return {digest, digest + gcry_md_get_algo_dlen(state_->algorithm)};
}

std::vector<std::uint8_t> DigestOf(DigestId id, const std::uint8_t* data, std::size_t size) {
    Digester digester(id);
    digester.Update(data, size);
    return digester.Finish();
}

// Leading zero bytes are skipped, then the zero bits at the top of the first nonzero byte. For
// example, modulus bytes 00 7F FF give 16 − 1 = 15; an all-zero or empty modulus gives 0.
std::size_t RsaPublicKey::Bits() const {
    std::size_t at = 0;
    while (at < modulus.size() && modulus[at] == 0) ++at;
    if (at == modulus.size()) return 0;
    std::size_t bits = (modulus.size() - at) * 8;
    for (std::uint8_t top = modulus[at]; !(top & 0x80); top = std::uint8_t(top << 1)) --bits;
    return bits;
}

bool RsaSignatureVerifies(const RsaPublicKey& key, const RsaScheme& scheme, const std::vector<std::uint8_t>& digest,
                          const std::uint8_t* signature, std::size_t signatureSize) {
    RequireLibrary();
    const Mpi n = Unsigned(key.modulus.data(), key.modulus.size());
    const Mpi e = Unsigned(key.exponent.data(), key.exponent.size());
    const Mpi s = Unsigned(signature, signatureSize);
    // A number the library refuses ends in a false verdict, not an exception, as the header
    // promises.
    if (!n || !e || !s) return false;
    gcry_sexp_t built = nullptr;
    // Each build reuses built, and the result is handed to an owning Sexp at once, so a later
    // failed build cannot leak an earlier one.
    if (gcry_sexp_build(&built, nullptr, "(public-key(rsa(n%m)(e%m)))", n.get(), e.get()) != 0) return false;
    const Sexp publicKey(built);
    if (gcry_sexp_build(&built, nullptr, "(sig-val(rsa(s%m)))", s.get()) != 0) return false;
    const Sexp signatureValue(built);
    // The %b directive takes an int length followed by the pointer. PSS passes its salt length
    // explicitly, and both forms name the hash so the library pads for that digest.
    const int digestSize = int(digest.size());
    const gcry_error_t made =
        scheme.pss ? gcry_sexp_build(&built, nullptr, "(data(flags pss)(salt-length %d)(hash %s %b))",
                                     int(scheme.saltLength), SexpName(scheme.digest), digestSize, digest.data())
                   : gcry_sexp_build(&built, nullptr, "(data(flags pkcs1)(hash %s %b))", SexpName(scheme.digest),
                                     digestSize, digest.data());
    if (made != 0) return false;
    const Sexp data(built);
    // Any nonzero result, whether a bad signature or a fault such as a value past the modulus,
    // counts as not verifying.
    return gcry_pk_verify(signatureValue.get(), data.get(), publicKey.get()) == 0;
}
