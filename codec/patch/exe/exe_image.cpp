// PE headers: DOS stub, NT signature, file header, optional header, section
// table. Only what the reference stage needs is kept.
#include "exe_image.h"

#include <cstring>
#include <initializer_list>

#include "byte_order.h"

namespace exe {

// Checks each header against the bytes before reading it, so that every later read stays inside
// size.
bool Image::Parse(const std::uint8_t* b, std::uint32_t size) {
    if (size < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
    const std::uint32_t nt = LoadU32LE(b + 0x3C);
    // Testing nt > size before size - nt keeps the subtraction from wrapping; the 24 bytes are the
    // signature and the file header.
    if (nt > size || size - nt < 24 || LoadU32LE(b + nt) != 0x4550) return false;  // "PE\0\0"
    const std::uint32_t machine = LoadU16LE(b + nt + 4);
    const std::uint32_t count = LoadU16LE(b + nt + 6), optSize = LoadU16LE(b + nt + 20);
    const std::uint32_t opt = nt + 24;
    if (optSize > size - opt || optSize < 96) return false;
    const std::uint32_t magic = LoadU16LE(b + opt);
    is64 = magic == 0x20B;
    if (machine != (is64 ? 0x8664u : 0x14Cu) || (!is64 && magic != 0x10B)) return false;
    // PE32+ holds an 8-byte base at opt + 24, whose low half is read here and high half at opt +
    // 28; PE32 holds 4 bytes at opt + 28.
    imageBase = LoadU32LE(b + opt + (is64 ? 24 : 28));
    if (is64) imageBase |= std::uint64_t(LoadU32LE(b + opt + 28)) << 32;
    // The directories the stage reads, where the header has room for them.
    const std::uint32_t dirs = is64 ? 112 : 96;
    // Directory i sits at dirs + 8 * i: the relocation directory on PE32+ needs optSize >= 160,
    // else it stays zero.
    for (int i : {kDirException, kDirReloc})
        if (dirs + 8 * i + 8 <= optSize) {
            dirRva[i] = LoadU32LE(b + opt + dirs + 8 * i);
            dirSize[i] = LoadU32LE(b + opt + dirs + 8 * i + 4);
        }
    const std::uint32_t table = opt + optSize;
    // Dividing instead of multiplying avoids overflow.
    if (count > std::uint32_t(kMaxSections) || (size - table) / 40 < count) return false;
    sectionCount = int(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* s = b + table + 40 * i;
        Section& sec = sections[i];
        sec.virtualSize = LoadU32LE(s + 8);
        sec.rva = LoadU32LE(s + 12);
        std::uint32_t raw = LoadU32LE(s + 16), offset = LoadU32LE(s + 20);
        // Raw bytes are clamped to the file, then to virtualSize, so [offset, offset + size)
        // always lies inside the bytes.
        if (offset > size) offset = raw = 0;
        if (raw > size - offset) raw = size - offset;
        if (sec.virtualSize != 0 && raw > sec.virtualSize) raw = sec.virtualSize;
        sec.offset = offset;
        sec.size = raw;
        std::memcpy(sec.name, s, 8);
        sec.executable = (LoadU32LE(s + 36) & 0x20000020u) != 0;  // code, or executable
    }
    return true;
}

// The first section whose file bytes hold all of [rva, rva + n) wins.
bool Image::Offset(std::uint32_t rva, std::uint32_t n, std::uint32_t& offset) const {
    for (int i = 0; i < sectionCount; ++i) {
        const Section& s = sections[i];
        const std::uint32_t at = rva - s.rva;  // wraps when rva is below the section
        if (rva >= s.rva && at < s.size && s.size - at >= n) {
            offset = s.offset + at;
            return true;
        }
    }
    return false;
}

const Section* Image::SectionAt(std::uint32_t rva) const {
    for (int i = 0; i < sectionCount; ++i) {
        const Section& s = sections[i];
        // A section whose virtualSize is 0 still covers its file bytes.
        const std::uint32_t extent = s.virtualSize > s.size ? s.virtualSize : s.size;
        if (rva >= s.rva && rva - s.rva < extent) return &sections[i];
    }
    return nullptr;
}

}  // namespace exe
