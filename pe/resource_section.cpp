// Rewriting the resource section of a PE image and moving what follows it.
#include "resource_section.h"

#include <algorithm>

#include "exceptions.h"
#include "pe_messages.h"

namespace {

// Throws a plain Exception, not a PeError, carrying one of the whole refusal lines.
void RequireLayout(bool condition, const char* refusal) {
    if (!condition) throw Exception(refusal);
}

void SetDirectory(PeBytes& image, const PeLayout& pe, int index, std::uint32_t address, std::uint32_t size) {
    // Each data directory entry is 8 bytes: the address, then the size.
    StoreLE32(image, pe.dataDirectoryOffset + std::size_t(index) * 8, address);
    StoreLE32(image, pe.dataDirectoryOffset + std::size_t(index) * 8 + 4, size);
}

// The image without a certificate table at the end of the file.
PeBytes WithoutSignature(const PeBytes& signedImage, const PeLayout& pe) {
    PeBytes image = signedImage;
    const PeDataDirectory security = pe.Directory(image, kPeSecurityDir);
    // An image whose certificate entry is all zeros has no signature and is returned as it is.
    if (security.address == 0 && security.size == 0) return image;
    // The certificate table's address is a file offset. It must start after every section's bytes
    // and end within the file; the address is compared with the file size before that size is
    // subtracted from.
    RequireLayout(security.address >= pe.EndOfSections() && security.address <= image.size() &&
                      security.size <= image.size() - security.address,
                  pe_msg::kLayoutSignature);
    // Cutting the file at the table and clearing its entry leaves headers that the output copies
    // unsigned.
    image.resize(security.address);
    SetDirectory(image, pe, kPeSecurityDir, 0, 0);
    return image;
}

}  // namespace

PeBytes WithResources(const PeBytes& signedImage, const PeLayout& pe, const ResourceTree& tree) {
    const PeBytes image = WithoutSignature(signedImage, pe);
    // After the signature is removed, any bytes beyond the sections would have no place once the
    // later sections move.
    RequireLayout(image.size() == pe.EndOfSections(), pe_msg::kLayoutTrailingData);
    const std::uint32_t resourceRva = pe.Directory(image, kPeResourceDir).address;
    const auto resources = std::find_if(pe.sections.begin(), pe.sections.end(),
                                        [&](const PeSection& s) { return s.virtualAddress == resourceRva; });
    // The resource directory must begin exactly at a section's address, and that section must have
    // file bytes, because the whole section is replaced.
    RequireLayout(resourceRva != 0 && resources != pe.sections.end() && resources->rawSize > 0,
                  pe_msg::kLayoutResourcesPlace);
    // What stays in place must lie wholly before the resources' bytes, which
    // are cut off and rewritten.
    for (auto s = pe.sections.begin(); s != resources; ++s)
        RequireLayout(s->rawSize == 0 || std::uint64_t(s->rawPointer) + s->rawSize <= resources->rawPointer,
                      pe_msg::kLayoutBytesAfterResources);
    const std::uint32_t relocRva = pe.Directory(image, kPeRelocDir).address;
    std::uint32_t rawEnd = resources->rawPointer + resources->rawSize;
    for (auto s = resources + 1; s != pe.sections.end(); ++s) {
        // Every later section must be the relocation section, with its bytes directly after the
        // preceding ones in the file, since these are the only sections moved.
        RequireLayout(s->virtualAddress == relocRva && s->rawPointer == rawEnd, pe_msg::kLayoutSectionAfterResources);
        rawEnd += s->rawSize;
    }
    for (std::uint32_t d = 0; d < pe.dataDirectoryCount; ++d) {
        if (d == kPeResourceDir || d == kPeRelocDir || d == kPeSecurityDir) continue;
        const PeDataDirectory dir = pe.Directory(image, int(d));
        // Only the resources, the relocations and the already cleared certificate entry are
        // updated; any other table at or after the resources would be left pointing at moved
        // bytes.
        RequireLayout(dir.address == 0 || dir.address < resources->virtualAddress, pe_msg::kLayoutTableAfterResources);
    }

    // Headers and sections up to the resources, the new resources, the rest moved up.
    const PeBytes section = WriteResources(tree, resourceRva);
    PeBytes out(image.begin(), image.begin() + resources->rawPointer);
    out.insert(out.end(), section.begin(), section.end());
    // SizeOfRawData must be a multiple of the file alignment; VirtualSize, set next, keeps the
    // exact length.
    out.resize(AlignUp(out.size(), pe.fileAlignment), 0);
    const std::uint32_t newRawSize = std::uint32_t(out.size() - resources->rawPointer);
    StoreLE32(out, resources->headerOffset + 8, std::uint32_t(section.size()));
    StoreLE32(out, resources->headerOffset + 16, newRawSize);
    SetDirectory(out, pe, kPeResourceDir, resourceRva, std::uint32_t(section.size()));
    std::uint64_t nextRva = AlignUp(std::uint64_t(resourceRva) + section.size(), pe.sectionAlignment);
    for (auto s = resources + 1; s != pe.sections.end(); ++s) {
        // A section without file bytes gets a raw pointer of 0; otherwise its bytes start at the
        // current end of the output.
        const std::uint32_t rawPointer = s->rawSize ? std::uint32_t(out.size()) : 0;
        out.insert(out.end(), image.begin() + s->rawPointer, image.begin() + s->rawPointer + s->rawSize);
        StoreLE32(out, s->headerOffset + 12, std::uint32_t(nextRva));
        StoreLE32(out, s->headerOffset + 20, rawPointer);
        if (s->virtualAddress == relocRva)
            SetDirectory(out, pe, kPeRelocDir, std::uint32_t(nextRva), pe.Directory(image, kPeRelocDir).size);
        // For example, with resources at 0x5000 that are 0x1234 bytes long and a section alignment
        // of 0x1000, the next section goes to 0x7000.
        nextRva = AlignUp(nextRva + std::max(s->virtualSize, s->rawSize), pe.sectionAlignment);
    }
    RequireLayout(nextRva < (std::uint64_t(1) << 31), pe_msg::kLayoutTooLarge);
    StoreLE32(out, pe.sizeOfImageOffset, std::uint32_t(nextRva));
    const std::uint32_t initialized = LoadLE32(image, pe.sizeOfInitializedDataOffset);
    // The sum is computed in 32-bit unsigned arithmetic. For example, 0x3000 - 0x2000 + 0x2400
    // gives 0x3400.
    StoreLE32(out, pe.sizeOfInitializedDataOffset, initialized - resources->rawSize + newRawSize);
    // The checksum comes last because it covers every other byte, with its own field taken as
    // zero.
    StoreLE32(out, pe.checksumOffset, PeChecksum(out, pe.checksumOffset));
    return out;
}
