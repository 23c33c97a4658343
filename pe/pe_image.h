// A read-only view of a PE image (PE32 or PE32+) as bytes in memory: its
// headers, section table and data directories, checked against the file's
// bounds when read, and the image checksum the loader and signers use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exceptions.h"

// An image, or one of its parts (a resource, a section), in memory.
using PeBytes = std::vector<std::uint8_t>;

struct PeSection {
    std::string name;
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawPointer = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0;  // where its section header is in the file
};

struct PeDataDirectory {
    std::uint32_t address = 0;  // an RVA (the certificate table's is a file offset)
    std::uint32_t size = 0;
};

enum PeDirectory : int { kPeExportDir = 0, kPeImportDir = 1, kPeResourceDir = 2, kPeSecurityDir = 4, kPeRelocDir = 5 };

struct PeLayout {
    std::size_t ntOffset = 0;  // the "PE\0\0" signature
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    bool pe32Plus = false;
    std::uint16_t subsystem = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::size_t optionalOffset = 0;
    std::size_t sizeOfImageOffset = 0;
    std::size_t sizeOfInitializedDataOffset = 0;
    std::size_t checksumOffset = 0;
    std::size_t dataDirectoryOffset = 0;
    std::uint32_t dataDirectoryCount = 0;
    std::vector<PeSection> sections;

    PeDataDirectory Directory(const PeBytes& image, int index) const;
    // The section holding the RVA, or nullptr.
    const PeSection* SectionAt(std::uint32_t rva) const;
    // The file offset of `size` bytes at `rva`, all inside one section's
    // file bytes; throws PeError when they are not.
    std::size_t FileOffset(std::uint32_t rva, std::uint32_t size) const;
    // The end of the last section's bytes in the file.
    std::size_t EndOfSections() const;
};

// A structural fault of an image; the message says which.
class PeError : public Exception {
    using Exception::Exception;
};

// True when the bytes start with the DOS header and the "PE\0\0" header it
// points to (the least that makes a file a Windows executable).
bool HasPeHeaders(const PeBytes& image);

// Throws PeError(what) unless `condition` holds.
void RequirePe(bool condition, const char* what);

// `n` rounded up to a multiple of `alignment` (a power of two or not).
inline std::uint64_t AlignUp(std::uint64_t n, std::uint64_t alignment) {
    return (n + alignment - 1) / alignment * alignment;
}

// Reads and checks the headers and section table. Throws PeError.
PeLayout ReadPeLayout(const PeBytes& image);

// The image checksum: the 16-bit one's-complement sum of the file with the
// checksum field taken as zero, plus the file's length.
std::uint32_t PeChecksum(const PeBytes& image, std::size_t checksumOffset);

std::uint16_t LoadLE16(const PeBytes& b, std::size_t at);
std::uint32_t LoadLE32(const PeBytes& b, std::size_t at);
void StoreLE16(PeBytes& b, std::size_t at, std::uint16_t value);
void StoreLE32(PeBytes& b, std::size_t at, std::uint32_t value);
