// The parts of a PE image (PE32 or PE32+) that the patch format's
// reference stage reads: the image base, the sections and the data
// directories, with the conversion between RVAs and file offsets. Parsed
// defensively: any header that does not fit the bytes gives no image, and
// every offset the conversion hands out is inside the bytes.
#pragma once

#include <cstdint>

namespace exe {

struct Section {
    std::uint32_t rva, virtualSize;  // where it is in the image
    std::uint32_t offset, size;      // its bytes in the file: [offset, offset + size), inside the file
    bool executable;
    std::uint8_t name[8];  // as in the header, not always zero-ended
};

inline constexpr int kMaxSections = 96;
inline constexpr int kDirException = 3, kDirReloc = 5, kDirs = 16;

class Image {
public:
    // False when bytes are not a PE32 / PE32+ image for x86 or x86-64 whose
    // headers fit.
    bool Parse(const std::uint8_t* bytes, std::uint32_t size);

    bool is64 = false;
    std::uint64_t imageBase = 0;
    std::uint32_t dirRva[kDirs] = {}, dirSize[kDirs] = {};  // those the stage reads
    int sectionCount = 0;
    Section sections[kMaxSections];

    // The file offset of rva when n bytes from it are in one section's file
    // bytes; false otherwise.
    bool Offset(std::uint32_t rva, std::uint32_t n, std::uint32_t& offset) const;
    // The section holding rva in the image, or nullptr.
    const Section* SectionAt(std::uint32_t rva) const;
};

}  // namespace exe
