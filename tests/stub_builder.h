// Small PE images for the packer's tests: a program with a code section, a
// resource section holding the given resources, and optionally base
// relocations after it, a section of another kind after it, a certificate
// table or stray bytes at the end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pe_image.h"
#include "pe_resources.h"
#include "setup_stub.h"

struct StubShape {
    bool pe32Plus = false;
    bool reloc = true;
    bool dataAfterResources = false;  // a plain data section follows the resources
    bool dll = false;
    std::uint16_t subsystem = 2;  // windowed
    std::vector<ResourceLeaf> resources;
    PeBytes certificate;  // appended as a certificate table when not empty
    PeBytes trailer;      // stray bytes after the sections
};

// The forms every SETUP stub carries, in the language a resource compiler gives them.
inline std::vector<ResourceLeaf> StubForms() {
    const auto rcData = ResourceKey::Id(kRtRcData);
    return {
        {rcData, ResourceKey::Name(setup_stub::kMainFormResource), 1033, 0,
         PeBytes{'o', 'b', 'j', 'e', 'c', 't', ' ', '1'}},
        {rcData, ResourceKey::Name(setup_stub::kNoticeFormResource), 1033, 0,
         PeBytes{'o', 'b', 'j', 'e', 'c', 't', ' ', '3'}},
        {ResourceKey::Id(24), ResourceKey::Id(1), 1033, 0, PeBytes(300, '<')},
    };
}

inline PeBytes BuildStub(const StubShape& shape) {
    constexpr std::uint32_t kFileAlign = 0x200, kSectionAlign = 0x1000, kHeaders = 0x400;
    auto align = [](std::size_t n, std::size_t a) { return (n + a - 1) / a * a; };
    struct Section {
        const char* name;
        PeBytes bytes;
        std::uint32_t characteristics;
    };
    std::vector<Section> sections;
    PeBytes code(0x321);
    for (std::size_t i = 0; i < code.size(); ++i) code[i] = std::uint8_t(i * 7 + 1);
    sections.push_back({".text", code, 0x60000020});
    const std::uint32_t rsrcRva = 0x2000;
    ResourceTree tree;
    tree.leaves = shape.resources;
    sections.push_back({".rsrc", tree.leaves.empty() ? PeBytes(16, 0) : WriteResources(tree, rsrcRva), 0x40000040});
    if (shape.dataAfterResources) sections.push_back({".data", PeBytes(0x80, 0x5A), 0xC0000040});
    if (shape.reloc) {
        PeBytes reloc = {0x00, 0x10, 0, 0, 12, 0, 0, 0, 0x10, 0x30, 0, 0};  // one block, one entry
        sections.push_back({".reloc", reloc, 0x42000040});
    }

    const std::size_t optionalSize = shape.pe32Plus ? 240 : 224;
    PeBytes image(kHeaders, 0);
    image[0] = 'M';
    image[1] = 'Z';
    StoreLE32(image, 0x3C, 0x80);
    image[0x80] = 'P';
    image[0x81] = 'E';
    const std::size_t fh = 0x84, o = fh + 20;
    StoreLE16(image, fh, shape.pe32Plus ? 0x8664 : 0x14C);
    StoreLE16(image, fh + 2, std::uint16_t(sections.size()));
    StoreLE16(image, fh + 16, std::uint16_t(optionalSize));
    StoreLE16(image, fh + 18, std::uint16_t(shape.dll ? 0x2102 : 0x0102));
    StoreLE16(image, o, shape.pe32Plus ? 0x20B : 0x10B);
    StoreLE32(image, o + 16, 0x1000);  // entry point
    StoreLE32(image, o + 32, kSectionAlign);
    StoreLE32(image, o + 36, kFileAlign);
    StoreLE16(image, o + 40, 4);  // OS version
    StoreLE16(image, o + 48, 4);  // subsystem version
    StoreLE32(image, o + 60, kHeaders);
    StoreLE16(image, o + 68, shape.subsystem);
    const std::size_t dirs = o + (shape.pe32Plus ? 112 : 96);
    StoreLE32(image, dirs - 4, 16);

    std::uint32_t rva = 0x1000;
    const std::size_t table = o + optionalSize;
    std::uint32_t initialized = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const std::size_t h = table + 40 * i;
        for (int c = 0; s.name[c]; ++c) image[h + c] = std::uint8_t(s.name[c]);
        const std::uint32_t raw = std::uint32_t(align(s.bytes.size(), kFileAlign));
        StoreLE32(image, h + 8, std::uint32_t(s.bytes.size()));
        StoreLE32(image, h + 12, rva);
        StoreLE32(image, h + 16, raw);
        StoreLE32(image, h + 20, std::uint32_t(image.size()));
        StoreLE32(image, h + 36, s.characteristics);
        if (std::string(s.name) == ".rsrc") {
            StoreLE32(image, dirs + 8 * kPeResourceDir, rva);
            StoreLE32(image, dirs + 8 * kPeResourceDir + 4, std::uint32_t(s.bytes.size()));
        }
        if (std::string(s.name) == ".reloc") {
            StoreLE32(image, dirs + 8 * kPeRelocDir, rva);
            StoreLE32(image, dirs + 8 * kPeRelocDir + 4, std::uint32_t(s.bytes.size()));
        }
        if (s.characteristics & 0x40) initialized += raw;
        image.insert(image.end(), s.bytes.begin(), s.bytes.end());
        image.resize(image.size() + raw - s.bytes.size(), 0);
        rva += std::uint32_t(align(s.bytes.size(), kSectionAlign));
    }
    StoreLE32(image, o + 8, initialized);
    StoreLE32(image, o + 56, rva);
    image.insert(image.end(), shape.trailer.begin(), shape.trailer.end());
    if (!shape.certificate.empty()) {
        StoreLE32(image, dirs + 8 * kPeSecurityDir, std::uint32_t(image.size()));
        StoreLE32(image, dirs + 8 * kPeSecurityDir + 4, std::uint32_t(shape.certificate.size()));
        image.insert(image.end(), shape.certificate.begin(), shape.certificate.end());
    }
    StoreLE32(image, o + 64, PeChecksum(image, o + 64));
    return image;
}

// One block of a version resource: its header, its ASCII key, its value
// and its children, each on a 4-byte boundary of the resource.
inline PeBytes VersionBlock(const std::string& key, std::uint16_t type, const PeBytes& value, std::uint16_t valueLength,
                            const std::vector<PeBytes>& children) {
    PeBytes b(6, 0);
    for (char c : key) b.insert(b.end(), {std::uint8_t(c), 0});
    b.insert(b.end(), {0, 0});
    b.resize((b.size() + 3) & ~std::size_t(3), 0);
    b.insert(b.end(), value.begin(), value.end());
    for (const PeBytes& child : children) {
        b.resize((b.size() + 3) & ~std::size_t(3), 0);
        b.insert(b.end(), child.begin(), child.end());
    }
    StoreLE16(b, 0, std::uint16_t(b.size()));
    StoreLE16(b, 2, valueLength);
    StoreLE16(b, 4, type);
    return b;
}

// A version resource (VS_VERSIONINFO) whose one string table holds `strings`.
inline PeBytes VersionResource(const std::vector<std::pair<std::string, std::string>>& strings) {
    std::vector<PeBytes> entries;
    for (const auto& [key, text] : strings) {
        PeBytes value;
        for (char c : text) value.insert(value.end(), {std::uint8_t(c), 0});
        value.insert(value.end(), {0, 0});
        entries.push_back(VersionBlock(key, 1, value, std::uint16_t(text.size() + 1), {}));
    }
    PeBytes fixed(52, 0);
    StoreLE32(fixed, 0, 0xFEEF04BD);
    const PeBytes table = VersionBlock("041104b0", 1, {}, 0, entries);
    const PeBytes translation = VersionBlock("Translation", 0, {0x11, 0x04, 0xB0, 0x04}, 4, {});
    return VersionBlock(
        "VS_VERSION_INFO", 0, fixed, 52,
        {VersionBlock("StringFileInfo", 1, {}, 0, {table}), VersionBlock("VarFileInfo", 1, {}, 0, {translation})});
}

inline ResourceLeaf VersionLeaf(const std::vector<std::pair<std::string, std::string>>& strings) {
    return {ResourceKey::Id(16), ResourceKey::Id(1), 1041, 0, VersionResource(strings)};
}

// The image with a certificate table of `size` bytes appended, as a signer
// adds it.
inline PeBytes WithCertificate(PeBytes image, std::size_t size) {
    const PeLayout pe = ReadPeLayout(image);
    StoreLE32(image, pe.dataDirectoryOffset + 8 * kPeSecurityDir, std::uint32_t(image.size()));
    StoreLE32(image, pe.dataDirectoryOffset + 8 * kPeSecurityDir + 4, std::uint32_t(size));
    image.resize(image.size() + size, 0x30);
    return image;
}
