// The resource tree of a PE image (type, name, language), read into memory
// and written back out as the bytes of a resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe_image.h"

// A resource type or name: a 16-bit id, or a string (UTF-16) when `name`
// is not empty.
struct ResourceKey {
    std::u16string name;
    std::uint16_t id = 0;

    static ResourceKey Id(std::uint16_t id) { return {u"", id}; }
    static ResourceKey Name(const std::string& ascii) { return {std::u16string(ascii.begin(), ascii.end()), 0}; }
    bool IsName() const { return !name.empty(); }
};

bool operator==(const ResourceKey& a, const ResourceKey& b);
// The order of a directory's entries: names first, by code unit, then ids.
bool operator<(const ResourceKey& a, const ResourceKey& b);

struct ResourceLeaf {
    ResourceKey type;
    ResourceKey name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    PeBytes data;
};

struct ResourceTree {
    // The header fields of the root directory, given to every directory written.
    std::uint32_t characteristics = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::vector<ResourceLeaf> leaves;

    const ResourceLeaf* Find(const ResourceKey& type, const ResourceKey& name) const;
    // Adds the resource in `language`, dropping every language it had.
    void Put(const ResourceKey& type, const ResourceKey& name, std::uint16_t language, PeBytes data);
};

inline constexpr std::uint16_t kRtRcData = 10;

// Reads the image's resource tree: exactly three levels, every offset and
// size checked. An image without resources gives an empty tree. Throws PeError.
ResourceTree ReadResources(const PeBytes& image, const PeLayout& pe);

// The bytes of a resource section placed at `sectionRva`: the directories
// (entries sorted), the data entries, the name strings, then each
// resource's data aligned to 8 bytes.
PeBytes WriteResources(const ResourceTree& tree, std::uint32_t sectionRva);
