// Little-endian loads and stores of unsigned 16- and 32-bit values: the one
// spelling of the byte order every format of the project uses (the container,
// its integrity record, the CRC's word loop, PE images, icon files).
#pragma once

#include <cstdint>

inline std::uint16_t LoadU16LE(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

inline std::uint32_t LoadU32LE(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void StoreU16LE(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void StoreU32LE(std::uint8_t* p, std::uint32_t v) {
    StoreU16LE(p, std::uint16_t(v));
    StoreU16LE(p + 2, std::uint16_t(v >> 16));
}
