// Reading a PE image's headers with every offset checked against the file.
#include "pe_image.h"

#include <algorithm>

#include "byte_order.h"
#include "pe_messages.h"

namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

// Written as two comparisons so that at + size cannot overflow. With at equal to the file size,
// only size 0 fits.
bool Fits(const PeBytes& b, std::size_t at, std::size_t size) { return at <= b.size() && size <= b.size() - at; }

}  // namespace

void RequirePe(bool condition, const char* what) {
    if (!condition) throw PeError(what);
}

// Little-endian loads that throw kHeadersPastEnd when the field runs past the file.
std::uint16_t LoadLE16(const PeBytes& b, std::size_t at) {
    RequirePe(Fits(b, at, 2), pe_msg::kHeadersPastEnd);
    return LoadU16LE(b.data() + at);
}

std::uint32_t LoadLE32(const PeBytes& b, std::size_t at) {
    RequirePe(Fits(b, at, 4), pe_msg::kHeadersPastEnd);
    return LoadU32LE(b.data() + at);
}

// Stores check bounds like the loads but report kFieldPastEnd.
void StoreLE16(PeBytes& b, std::size_t at, std::uint16_t value) {
    RequirePe(at <= b.size() && b.size() - at >= 2, pe_msg::kFieldPastEnd);
    StoreU16LE(b.data() + at, value);
}

void StoreLE32(PeBytes& b, std::size_t at, std::uint32_t value) {
    RequirePe(at <= b.size() && b.size() - at >= 4, pe_msg::kFieldPastEnd);
    StoreU32LE(b.data() + at, value);
}

// Returns false rather than throwing. The 64-byte minimum keeps the offset at 0x3C readable, and
// that offset must leave room for the PE signature and the file header.
bool HasPeHeaders(const PeBytes& image) {
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return false;
    const std::uint32_t nt = LoadLE32(image, 0x3C);
    return Fits(image, nt, 4 + kFileHeaderSize) && image[nt] == 'P' && image[nt + 1] == 'E' && image[nt + 2] == 0 &&
           image[nt + 3] == 0;
}

// Offsets are read in header order, and each region is checked against the file before its fields
// are used. Any failure throws PeError.
PeLayout ReadPeLayout(const PeBytes& image) {
    RequirePe(HasPeHeaders(image), pe_msg::kNoPeHeaders);
    PeLayout pe;
    pe.ntOffset = LoadLE32(image, 0x3C);
    const std::size_t fileHeader = pe.ntOffset + 4;
    pe.machine = LoadLE16(image, fileHeader);
    const std::uint16_t sectionCount = LoadLE16(image, fileHeader + 2);
    const std::uint16_t optionalSize = LoadLE16(image, fileHeader + 16);
    pe.characteristics = LoadLE16(image, fileHeader + 18);
    pe.optionalOffset = fileHeader + kFileHeaderSize;
    RequirePe(Fits(image, pe.optionalOffset, optionalSize), pe_msg::kOptionalHeaderPastEnd);

    const std::uint16_t magic = LoadLE16(image, pe.optionalOffset);
    RequirePe(magic == kMagicPe32 || magic == kMagicPe32Plus, pe_msg::kUnknownOptionalHeader);
    pe.pe32Plus = magic == kMagicPe32Plus;
    const std::size_t o = pe.optionalOffset;
    pe.sizeOfInitializedDataOffset = o + 8;
    pe.sectionAlignment = LoadLE32(image, o + 32);
    pe.fileAlignment = LoadLE32(image, o + 36);
    pe.sizeOfImageOffset = o + 56;
    pe.sizeOfHeaders = LoadLE32(image, o + 60);
    pe.checksumOffset = o + 64;
    pe.subsystem = LoadLE16(image, o + 68);
    // The directory count sits at 92 in PE32 and at 108 in PE32+, and the entries follow it.
    const std::size_t countOffset = o + (pe.pe32Plus ? 108 : 92);
    pe.dataDirectoryOffset = countOffset + 4;
    RequirePe(countOffset + 4 <= o + optionalSize, pe_msg::kOptionalHeaderShort);
    pe.dataDirectoryCount = LoadLE32(image, countOffset);
    // The entries must fit in the optional header's remaining bytes. For a PE32 header of 224
    // bytes, entries start at 96, so (224 - 96) / 8 = 16 at most.
    RequirePe(pe.dataDirectoryCount <= (o + optionalSize - pe.dataDirectoryOffset) / 8, pe_msg::kDirectoriesPastHeader);
    // x & (x - 1) is zero only for powers of two. File alignment is at least 512, and section
    // alignment is at least file alignment.
    RequirePe(pe.fileAlignment >= 512 && (pe.fileAlignment & (pe.fileAlignment - 1)) == 0 &&
                  pe.sectionAlignment >= pe.fileAlignment && (pe.sectionAlignment & (pe.sectionAlignment - 1)) == 0,
              pe_msg::kUnusualAlignment);

    const std::size_t table = o + optionalSize;
    // The section table must fit both in the file and within sizeOfHeaders.
    RequirePe(Fits(image, table, sectionCount * kSectionHeaderSize), pe_msg::kSectionTablePastEnd);
    RequirePe(table + sectionCount * kSectionHeaderSize <= pe.sizeOfHeaders, pe_msg::kSectionTablePastHeaders);
    std::uint32_t nextRva = 0;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t h = table + i * kSectionHeaderSize;
        PeSection s;
        for (int c = 0; c < 8 && image[h + c]; ++c) s.name += char(image[h + c]);
        s.virtualSize = LoadLE32(image, h + 8);
        s.virtualAddress = LoadLE32(image, h + 12);
        s.rawSize = LoadLE32(image, h + 16);
        s.rawPointer = LoadLE32(image, h + 20);
        s.characteristics = LoadLE32(image, h + 36);
        s.headerOffset = h;
        // nextRva is the previous section's end, so sections must ascend without overlap and each
        // must start on sectionAlignment.
        RequirePe(s.virtualAddress >= nextRva && s.virtualAddress % pe.sectionAlignment == 0,
                  pe_msg::kSectionsOutOfOrder);
        // Raw data must lie in the file after the headers. Sections with no raw bytes skip the
        // check.
        RequirePe(s.rawSize == 0 || (Fits(image, s.rawPointer, s.rawSize) && s.rawPointer >= pe.sizeOfHeaders),
                  pe_msg::kSectionOutsideFile);
        // Summed in 64 bits so a large size cannot wrap, and the end must stay below 4 GiB.
        const std::uint64_t end = std::uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize);
        RequirePe(end < (std::uint64_t(1) << 32), pe_msg::kSectionOutsideAddressSpace);
        nextRva = std::uint32_t(end);
        pe.sections.push_back(s);
    }
    return pe;
}

PeDataDirectory PeLayout::Directory(const PeBytes& image, int index) const {
    // Indexes past the count give {0, 0}, and the unsigned cast also sends negative indexes there.
    if (std::uint32_t(index) >= dataDirectoryCount) return {};
    const std::size_t at = dataDirectoryOffset + std::size_t(index) * 8;
    return {LoadLE32(image, at), LoadLE32(image, at + 4)};
}

const PeSection* PeLayout::SectionAt(std::uint32_t rva) const {
    for (const PeSection& s : sections) {
        const std::uint32_t span = std::max(s.virtualSize, s.rawSize);
        // Subtracting before comparing avoids overflow at the top of the address space. The first
        // section that covers the address wins.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span) return &s;
    }
    return nullptr;
}

std::size_t PeLayout::FileOffset(std::uint32_t rva, std::uint32_t size) const {
    const PeSection* s = SectionAt(rva);
    RequirePe(s != nullptr, pe_msg::kAddressInNoSection);
    const std::uint32_t within = rva - s->virtualAddress;
    // The span from within to within + size must lie in the raw bytes, so addresses in the
    // virtual-only tail throw. For example, a section at 0x1000 with raw pointer 0x400 maps 0x1010
    // to 0x410.
    RequirePe(within <= s->rawSize && size <= s->rawSize - within, pe_msg::kAddressOutsideFileBytes);
    return std::size_t(s->rawPointer) + within;
}

// The largest end of raw section data, never less than sizeOfHeaders. Sections without raw bytes
// are ignored.
std::size_t PeLayout::EndOfSections() const {
    std::size_t end = sizeOfHeaders;
    for (const PeSection& s : sections)
        if (s.rawSize) end = std::max(end, std::size_t(s.rawPointer) + s.rawSize);
    return end;
}

// Sums little-endian 16-bit words, with the checksum field and any odd final byte read as zero.
// Bytes 01 02 add 0x0201.
std::uint32_t PeChecksum(const PeBytes& image, std::size_t checksumOffset) {
    const std::size_t n = image.size();
    auto byteAt = [&](std::size_t i) -> std::uint32_t {
        if (i >= n || (i >= checksumOffset && i < checksumOffset + 4)) return 0;
        return image[i];
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        sum += byteAt(i) | byteAt(i + 1) << 8;
        // Folding the carry after each addition keeps the sum within 17 bits. The final fold and
        // the added file length give the result, truncated to 32 bits.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint32_t(sum + n);
}
