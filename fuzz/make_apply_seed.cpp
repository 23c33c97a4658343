// Writes a seed of the apply-only fuzz target (apply_fuzz.cpp) to standard
// output: OLD's length, OLD, and the patch the encoder makes from OLD to NEW
// (with the reference stage where both are PE images and it pays).
//
//   make_apply_seed OLD NEW > SEED
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "byte_order.h"
#include "patch_encode.h"

namespace {

bool ReadAll(const char* path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bool(in) || in.eof();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint8_t> old, now;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_apply_seed OLD NEW > SEED\n");
        return 2;
    }
    if (!ReadAll(argv[1], old) || !ReadAll(argv[2], now)) {
        std::fprintf(stderr, "make_apply_seed: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const std::vector<std::uint8_t> patch = EncodePatch(old.data(), old.size(), now.data(), now.size());
    std::uint8_t length[4];
    StoreU32LE(length, std::uint32_t(old.size()));
    std::fwrite(length, 1, 4, stdout);
    std::fwrite(old.data(), 1, old.size(), stdout);
    std::fwrite(patch.data(), 1, patch.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
