// Adding the payload resources to a SETUP stub. The resource section is
// written anew in its place; sections after it may only be the base
// relocations, which hold no addresses of their own and are moved up.
#include "tools/packer/setup_image.h"

#include <algorithm>

#include "engine/payload_checksum.h"
#include "tools/packer/packer_messages.h"
#include "tools/packer/pe_resources.h"

namespace {

// These are values of the PE headers: COFF machine types, the executable-image and DLL bits of
// Characteristics, and the GUI subsystem.
constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDll = 0x2000;
constexpr std::uint16_t kSubsystemGui = 2;

// RequireStub refuses an image that is not the right kind of stub. RequireLayout refuses a stub
// whose layout this rewrite cannot move.
void RequireStub(bool condition, const char* why) {
    if (!condition) throw Exception(FormatMessage1(packer_msg::kNotStub, why));
}

void RequireLayout(bool condition, const char* why) {
    if (!condition) throw Exception(FormatMessage1(packer_msg::kStubLayout, why));
}

// Rounds n up to a multiple of a, which must not be 0. For example, Align(0x1234, 0x200) is
// 0x1400.
std::uint32_t Align(std::uint64_t n, std::uint32_t a) { return std::uint32_t((n + a - 1) / a * a); }

// Each data directory entry is 8 bytes, the address and then the size.
void SetDirectory(Bytes& image, const PeLayout& pe, int index, std::uint32_t address, std::uint32_t size) {
    StoreLE32(image, pe.dataDirectoryOffset + std::size_t(index) * 8, address);
    StoreLE32(image, pe.dataDirectoryOffset + std::size_t(index) * 8 + 4, size);
}

// Drops a certificate table at the end of the file.
void RemoveSignature(Bytes& image, const PeLayout& pe) {
    // The security directory's address is a file offset, not an RVA. The table must lie wholly
    // between the end of the sections and the end of the file, and the file is cut at its start.
    const PeDataDirectory security = pe.Directory(image, kPeSecurityDir);
    if (security.address == 0 && security.size == 0) return;
    RequireLayout(security.address >= pe.EndOfSections() && security.address <= image.size() &&
                      security.size <= image.size() - security.address,
                  "its signature is not at the end of the file");
    image.resize(security.address);
    SetDirectory(image, pe, kPeSecurityDir, 0, 0);
}

}  // namespace

bool IsWindowsProgram(const Bytes& image) {
    if (!HasPeHeaders(image)) return false;
    // 0x3C holds the offset of the PE signature; 4 skips the signature and 18 reaches
    // Characteristics in the COFF header.
    const std::uint16_t characteristics = LoadLE16(image, LoadLE32(image, 0x3C) + 4 + 18);
    return (characteristics & kExecutableImage) && !(characteristics & kDll);
}

// setup calls this with an empty container and checksum record, only to learn whether the stub
// serves before the packing begins.
Bytes MakeSetupImage(const Bytes& stub, const Bytes& container, const Bytes& checksumRecord) {
    PeLayout pe;
    try {
        pe = ReadPeLayout(stub);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(packer_msg::kNotPe, e.Message()));
    }
    RequireStub(pe.machine == kMachineI386 || pe.machine == kMachineAmd64, "not an x86 or x64 program");
    RequireStub((pe.characteristics & kExecutableImage) && !(pe.characteristics & kDll), "not a program");
    RequireStub(pe.subsystem == kSubsystemGui, "not a windowed program");

    Bytes image = stub;
    RemoveSignature(image, pe);
    // Once any signature is gone, the file must end exactly where its sections end, or the bytes
    // after them would be lost.
    RequireLayout(image.size() == pe.EndOfSections(), "it carries data after its sections");

    ResourceTree tree;
    try {
        tree = ReadResources(image, pe);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(packer_msg::kNotPe, e.Message()));
    }
    const ResourceKey rcData = ResourceKey::Id(kRtRcData);
    const ResourceLeaf* form = tree.Find(rcData, ResourceKey::Name("TFORM1"));
    RequireStub(form && tree.Find(rcData, ResourceKey::Name("TFORM3")), "it has no TFORM1 and TFORM3 forms");
    RequireStub(!tree.Find(rcData, ResourceKey::Name("EXE")), "it already carries a payload (EXE resource)");
    // The EXE and checksum resources take the language of the TFORM1 form.
    const std::uint16_t language = form->language;
    tree.Put(rcData, ResourceKey::Name("EXE"), language, container);
    tree.Put(rcData, ResourceKey::Name(std::string("EXE") + payload::kChecksumResourceSuffix), language,
             checksumRecord);

    // The resource section and what follows it.
    const std::uint32_t resourceRva = pe.Directory(image, kPeResourceDir).address;
    // The resource section is the one that starts at the resource directory's RVA.
    const auto resources = std::find_if(pe.sections.begin(), pe.sections.end(),
                                        [&](const PeSection& s) { return s.virtualAddress == resourceRva; });
    RequireLayout(resourceRva != 0 && resources != pe.sections.end() && resources->rawSize > 0,
                  "its resource directory does not start a section");
    const std::uint32_t relocRva = pe.Directory(image, kPeRelocDir).address;
    std::uint32_t rawEnd = resources->rawPointer + resources->rawSize;
    // Every later section must be the relocation section and must follow on disk without a gap,
    // because these are moved up unchanged.
    for (auto s = resources + 1; s != pe.sections.end(); ++s) {
        RequireLayout(s->virtualAddress == relocRva && s->rawPointer == rawEnd,
                      "a section other than the relocations follows the resources");
        rawEnd += s->rawSize;
    }
    // Any other table after the resources would keep an address that the move makes stale, so it
    // is refused.
    for (std::uint32_t d = 0; d < pe.dataDirectoryCount; ++d) {
        if (d == kPeResourceDir || d == kPeRelocDir || d == kPeSecurityDir) continue;
        const PeDataDirectory dir = pe.Directory(image, int(d));
        RequireLayout(dir.address == 0 || dir.address < resources->virtualAddress,
                      "a table other than the relocations lies after the resources");
    }

    // Headers and sections up to the resources, the new resources, the rest moved up.
    const Bytes section = WriteResources(tree, resourceRva);
    // This keeps the headers and the sections before the resources, then adds the new resource
    // section, padded to the file alignment.
    Bytes out(image.begin(), image.begin() + resources->rawPointer);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(Align(out.size(), pe.fileAlignment), 0);
    const std::uint32_t newRawSize = std::uint32_t(out.size() - resources->rawPointer);
    // Section header fields: +8 is VirtualSize and +16 is SizeOfRawData.
    StoreLE32(out, resources->headerOffset + 8, std::uint32_t(section.size()));
    StoreLE32(out, resources->headerOffset + 16, newRawSize);
    SetDirectory(out, pe, kPeResourceDir, resourceRva, std::uint32_t(section.size()));
    // For example, resourceRva 0x5000, a section of 0x1800 bytes and alignment 0x1000 give 0x7000
    // for the next section.
    std::uint64_t nextRva = Align(std::uint64_t(resourceRva) + section.size(), pe.sectionAlignment);
    for (auto s = resources + 1; s != pe.sections.end(); ++s) {
        // A section with no raw data keeps a raw pointer of 0.
        const std::uint32_t rawPointer = s->rawSize ? std::uint32_t(out.size()) : 0;
        out.insert(out.end(), image.begin() + s->rawPointer, image.begin() + s->rawPointer + s->rawSize);
        // Section header fields: +12 is VirtualAddress and +20 is PointerToRawData.
        StoreLE32(out, s->headerOffset + 12, std::uint32_t(nextRva));
        StoreLE32(out, s->headerOffset + 20, rawPointer);
        if (s->virtualAddress == relocRva)
            SetDirectory(out, pe, kPeRelocDir, std::uint32_t(nextRva), pe.Directory(image, kPeRelocDir).size);
        // A section spans the larger of its virtual and raw sizes.
        nextRva = Align(nextRva + std::max(s->virtualSize, s->rawSize), pe.sectionAlignment);
    }
    RequireLayout(nextRva < (std::uint64_t(1) << 31), "the image would be too large");
    StoreLE32(out, pe.sizeOfImageOffset, std::uint32_t(nextRva));
    const std::uint32_t initialized = LoadLE32(image, pe.sizeOfInitializedDataOffset);
    // The change in the resource section's raw size is carried over. For example, 0x3000 - 0x1000
    // + 0x2400 = 0x4400.
    StoreLE32(out, pe.sizeOfInitializedDataOffset, initialized - resources->rawSize + newRawSize);
    // The checksum is computed last, over the finished bytes, and is given its own field's offset.
    StoreLE32(out, pe.checksumOffset, PeChecksum(out, pe.checksumOffset));
    return out;
}
