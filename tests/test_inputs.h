// Inputs and container checks shared by the encoder's and the packer's
// tests: synthetic inputs of known shapes, Windows executables where Wine
// installed them, and a walk that checks a container conforms to its format.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoder.h"
#include "encoder.h"
#include "payload_format.h"
#include "stream.h"

namespace test_inputs {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = std::uint8_t('a' + rng() % unsigned(alphabet));
    return b;
}

inline Bytes RunOf(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

// A random block of `period` bytes, repeated.
inline Bytes Periodic(std::size_t n, std::size_t period, std::uint32_t seed) {
    Bytes block = RandomBytes(period, seed);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = block[i % period];
    return b;
}

// Words from a small vocabulary with spaces and line breaks.
inline Bytes Text(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {"the",    "update", "file", "of",    "installer", "version", "and", "a",
                                         "folder", "to",     "is",   "setup", "program",   "data",    "in"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        s += kWords[rng() % std::size(kWords)];
        s += rng() % 9 == 0 ? ".\n" : " ";
    }
    return Bytes(s.begin(), s.begin() + std::ptrdiff_t(n));
}

// Random bytes in which copies from exactly the given distances, of the
// given lengths, keep appearing.
inline Bytes RepeatsAt(std::size_t n, const std::vector<int>& distances, const std::vector<int>& lengths,
                       std::uint32_t seed) {
    Bytes b = RandomBytes(n, seed);
    std::mt19937 rng(seed + 1);
    std::size_t p = std::size_t(*std::max_element(distances.begin(), distances.end()));
    while (p < n) {
        const std::size_t d = std::size_t(distances[rng() % distances.size()]);
        const std::size_t len = std::size_t(lengths[rng() % lengths.size()]);
        for (std::size_t i = 0; i < len && p < n; ++i, ++p) b[p] = b[p - d];
        p += 1 + rng() % 40;
    }
    return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Windows executables that Wine installs, smallest first; none elsewhere.
inline std::vector<fs::path> WindowsBinaries() {
    std::vector<std::pair<std::uintmax_t, fs::path>> found;
    for (const char* dir :
         {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/x86_64-linux-gnu/wine/i386-windows"}) {
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if ((ext == ".exe" || ext == ".dll") && it->is_regular_file(ec))
                found.emplace_back(it->file_size(ec), it->path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& f : found) paths.push_back(f.second);
    return paths;
}

inline Bytes Decode(const Bytes& container) {
    TReadOnlyMemoryStream source(container.data(), container.size());
    TMemoryStream destination;
    if (DecodePayload(source, destination) != DecodeResult::kDecoded) throw std::runtime_error("malformed container");
    return destination.TakeBytes();
}

// What a walk over a container's tokens found; `error` is empty when the
// container conforms: header fields right, every token within the stream
// and within the bytes produced before it, the last one ending exactly at
// the decoded length, and no byte left over (not even an empty flag byte).
struct Walk {
    std::string error;
    std::int64_t tokens = 0, tokenBytes = 0;
    std::int64_t Bits() const { return 8 * tokenBytes + tokens; }
};

inline Walk WalkContainer(const Bytes& c) {
    Walk w;
    if (c.size() < std::size_t(payload::kHeaderSize)) return w.error = "short header", w;
    const payload::Header header = payload::Header::Read(c.data());
    const std::int64_t n = header.tokenStreamLength, l = header.decodedLength;
    if (c[12] || c[13] || c[14] || c[15]) return w.error = "bytes 12..15 not zero", w;
    if (n != std::int64_t(c.size()) - payload::kHeaderSize) return w.error = "N is not the stream length", w;
    if (l < 0) return w.error = "negative L", w;
    std::size_t at = payload::kHeaderSize;
    std::int64_t produced = 0;
    unsigned flags = 0;
    int left = 0;
    auto take = [&](std::int64_t k) {
        if (std::int64_t(c.size() - at) < k) return false;
        at += std::size_t(k);
        w.tokenBytes += k;
        return true;
    };
    while (produced < l) {
        if (left == 0) {
            if (at == c.size()) return w.error = "stream ends early", w;
            flags = c[at++];
            left = 8;
        }
        const bool coded = flags & 0x80;
        flags <<= 1;
        --left;
        ++w.tokens;
        if (at == c.size()) return w.error = "token past the stream", w;
        const unsigned e = c[at];
        std::int64_t count = 1, dist = 0, size = 1;
        if (coded && e < 0x80 && (e & 3) == 3) {
            count = ((e >> 2) & 31) + 9;
            size = 1 + count;
        } else if (coded && e < 0x80) {
            dist = (e >> 2) + 1;
            count = (e & 3) + 2;
        } else if (coded && e < 0xC0) {
            if (at + 1 >= c.size()) return w.error = "token past the stream", w;
            dist = ((e & 0x3F) << 4 | c[at + 1] >> 4) + 1;
            count = (c[at + 1] & 15) + 3;
            size = 2;
        } else if (coded) {
            if (at + 2 >= c.size()) return w.error = "token past the stream", w;
            const unsigned g = c[at + 2];
            dist = ((e & 0x3F) << 8 | c[at + 1]) + 1;
            count = g < 254 ? g + 3 : g == 254 ? 1024 : 4096;
            size = 3;
        }
        if (!take(size)) return w.error = "token past the stream", w;
        if (dist > produced) return w.error = "distance before the start", w;
        produced += count;
        if (produced > l) return w.error = "last token ends past L", w;
    }
    if (at != c.size()) return w.error = "bytes left after the last token", w;
    return w;
}

// Packs, checks the container and decodes it back; returns the container.
inline Bytes ExpectRoundTrip(const Bytes& input, const std::string& name) {
    SCOPED_TRACE(name);
    const Bytes container = PackContainer(input.data(), input.size());
    const Walk walk = WalkContainer(container);
    EXPECT_EQ(walk.error, "");
    const payload::Header header = payload::Header::Read(container.data());
    EXPECT_EQ(header.signature[0], 'O');
    EXPECT_EQ(header.signature[1], 'V');
    EXPECT_EQ(header.decodedLength, std::int32_t(input.size()));
    const Bytes decoded = Decode(container);
    EXPECT_EQ(decoded.size(), input.size());
    EXPECT_TRUE(decoded == input);
    return container;
}

}  // namespace test_inputs
