// Reading and writing the three-level resource directory of a PE image.
#include "pe_resources.h"

#include <algorithm>
#include <map>
#include <set>

#include "pe_messages.h"

namespace {

// Sizes of an on-disk resource directory header (with its named and id entry counts at offsets 12
// and 14), of one directory entry (name field, then target field), and of one data entry (RVA,
// size, code page, then a reserved word).
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// In a name field this bit marks a string offset instead of an id; in a target field it marks a
// subdirectory instead of a data entry. With the bit masked off, the rest is an offset from the
// tree's start.
constexpr std::uint32_t kHighBit = 0x80000000u;

class TreeReader {
public:
    // Offsets in the tree are relative to its start and may reach anywhere
    // in the rest of its section's file bytes.
    TreeReader(const PeBytes& image, const PeLayout& pe, std::uint32_t rva) : image_(image), pe_(pe) {
        const PeSection* s = pe.SectionAt(rva);
        RequirePe(s != nullptr, pe_msg::kResourcesInNoSection);
        // The directory's distance into its section. Requiring it below rawSize keeps the tree out
        // of the section's zero-filled tail, which has no bytes in the file; start_ and size_ then
        // frame every later read, so tree offset 0 is the root.
        const std::uint32_t within = rva - s->virtualAddress;
        RequirePe(within < s->rawSize, pe_msg::kResourcesOutsideFileBytes);
        start_ = std::size_t(s->rawPointer) + within;
        size_ = s->rawSize - within;
    }

    // The three nested loops walk types, then names, then languages. Only the root's header fields
    // are kept, and WriteResources gives them to every directory it writes.
    void Read(ResourceTree& tree) {
        tree.characteristics = Load32(0);
        tree.timeDateStamp = Load32(4);
        tree.majorVersion = Load16(8);
        tree.minorVersion = Load16(10);
        std::size_t copied = 0;
        for (const auto& [typeKey, typeDir] : Entries(0, true))
            for (const auto& [nameKey, nameDir] : Entries(typeDir, true))
                for (const auto& [langKey, dataEntry] : Entries(nameDir, false)) {
                    // A leaf holds its language as a 16-bit number, so a named language cannot be
                    // kept.
                    RequirePe(!langKey.IsName(), pe_msg::kResourceLanguageName);
                    ResourceLeaf leaf;
                    leaf.type = typeKey;
                    leaf.name = nameKey;
                    leaf.language = langKey.id;
                    const std::uint32_t dataRva = Load32(dataEntry);
                    const std::uint32_t dataSize = Load32(dataEntry + 4);
                    leaf.codePage = Load32(dataEntry + 8);
                    // The data is found by RVA, not by tree offset, so it may lie in another
                    // section. FileOffset still requires all of it to sit inside one section's
                    // file bytes.
                    const std::size_t at = pe_.FileOffset(dataRva, dataSize);
                    // A tree's resources do not overlap: together they fit in the image.
                    copied += dataSize;
                    // The running sum also bounds what is copied. For example, two leaves that
                    // each name the same 600 bytes of a 1000-byte image add up to 1200 and are
                    // refused.
                    RequirePe(copied <= image_.size(), pe_msg::kResourceOverlap);
                    leaf.data.assign(image_.begin() + at, image_.begin() + at + dataSize);
                    tree.leaves.push_back(std::move(leaf));
                }
    }

private:
    std::uint16_t Load16(std::size_t offset) const {
        // Every read must end within size_, so a 16-bit read at size_ - 1 fails instead of
        // reaching past the section's file bytes.
        RequirePe(offset + 2 <= size_, pe_msg::kResourcesPastSection);
        return LoadLE16(image_, start_ + offset);
    }
    std::uint32_t Load32(std::size_t offset) const {
        RequirePe(offset + 4 <= size_, pe_msg::kResourcesPastSection);
        return LoadLE32(image_, start_ + offset);
    }

    ResourceKey KeyAt(std::uint32_t nameField) const {
        // For example, 0x00000003 gives id 3. 0x80000040 gives a string at tree offset 0x40,
        // stored as a 16-bit length followed by that many UTF-16 code units, each read with its
        // own bounds check.
        if (!(nameField & kHighBit)) {
            RequirePe(nameField <= 0xFFFF, pe_msg::kResourceIdRange);
            return ResourceKey::Id(std::uint16_t(nameField));
        }
        const std::size_t at = nameField & ~kHighBit;
        const std::uint16_t length = Load16(at);
        // A key whose name is empty reports IsName() as false, so an empty name would be read back
        // as id 0. It is refused instead.
        RequirePe(length > 0, pe_msg::kResourceNameEmpty);
        ResourceKey key;
        for (std::uint16_t i = 0; i < length; ++i) key.name += char16_t(Load16(at + 2 + 2 * std::size_t(i)));
        return key;
    }

    // The entries of the directory at `offset`: each key with the offset of
    // a subdirectory (wantDirectories) or of a data entry.
    // Each directory is read once: entries that lead back to one (a loop,
    // or directories shared) would multiply the work.
    std::vector<std::pair<ResourceKey, std::size_t>> Entries(std::size_t offset, bool wantDirectories) {
        // visited_ lasts for the whole read. A second arrival at any directory offset, whether by
        // a loop or by sharing, throws instead of reading it again.
        RequirePe(visited_.insert(offset).second, pe_msg::kResourceLoop);
        // The entry count is the named count plus the id count. For example, a directory at 0 with
        // counts 1 and 2 has entries at 16, 24 and 32, and it needs 40 bytes within size_.
        const std::size_t count = std::size_t(Load16(offset + 12)) + Load16(offset + 14);
        RequirePe(offset + kDirectorySize + count * kEntrySize <= size_, pe_msg::kResourceDirectoryPastSection);
        std::vector<std::pair<ResourceKey, std::size_t>> entries;
        std::set<ResourceKey> keys;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = offset + kDirectorySize + i * kEntrySize;
            const std::uint32_t target = Load32(e + 4);
            // At the types and names levels every target must be a subdirectory, and at the
            // languages level every target must be a data entry. A tree of any other depth fails
            // here.
            RequirePe(bool(target & kHighBit) == wantDirectories, pe_msg::kResourceTreeDepth);
            const std::size_t child = target & ~kHighBit;
            RequirePe(child + (wantDirectories ? kDirectorySize : kDataEntrySize) <= size_,
                      pe_msg::kResourceEntryOutside);
            ResourceKey key = KeyAt(Load32(e));
            // Keys are unique within one directory only; the same name may appear under different
            // types.
            RequirePe(keys.insert(key).second, pe_msg::kResourceRepeated);
            entries.emplace_back(std::move(key), child);
        }
        return entries;
    }

    const PeBytes& image_;
    const PeLayout& pe_;
    std::size_t start_ = 0;
    std::size_t size_ = 0;
    std::set<std::size_t> visited_;
};

void Put32(PeBytes& b, std::size_t at, std::uint32_t v) { StoreLE32(b, at, v); }
void Put16(PeBytes& b, std::size_t at, std::uint16_t v) { StoreLE16(b, at, v); }

}  // namespace

bool operator==(const ResourceKey& a, const ResourceKey& b) { return a.name == b.name && a.id == b.id; }

bool operator<(const ResourceKey& a, const ResourceKey& b) {
    // Names sort before ids, and names compare by code unit. For example, Name("B") < Name("a") <
    // Id(3) < Id(10).
    if (a.IsName() != b.IsName()) return a.IsName();
    return a.IsName() ? a.name < b.name : a.id < b.id;
}

// A linear search that returns the first leaf in list order, whatever its language.
const ResourceLeaf* ResourceTree::Find(const ResourceKey& type, const ResourceKey& name) const {
    for (const ResourceLeaf& leaf : leaves)
        if (leaf.type == type && leaf.name == name) return &leaf;
    return nullptr;
}

void ResourceTree::Put(const ResourceKey& type, const ResourceKey& name, std::uint16_t language, PeBytes data) {
    // Every language of this type and name is dropped first, so afterwards exactly one leaf has
    // the pair. Its code page becomes 0, and its place at the list's end does not matter, because
    // WriteResources sorts.
    leaves.erase(std::remove_if(leaves.begin(), leaves.end(),
                                [&](const ResourceLeaf& l) { return l.type == type && l.name == name; }),
                 leaves.end());
    leaves.push_back({type, name, language, 0, std::move(data)});
}

ResourceTree ReadResources(const PeBytes& image, const PeLayout& pe) {
    ResourceTree tree;
    const PeDataDirectory dir = pe.Directory(image, kPeResourceDir);
    // Only the address decides: an address of 0 gives an empty tree, whatever the size says.
    if (dir.address == 0) return tree;
    TreeReader(image, pe, dir.address).Read(tree);
    return tree;
}

PeBytes WriteResources(const ResourceTree& tree, std::uint32_t sectionRva) {
    // type -> name -> language -> leaf, each level in directory order.
    using Languages = std::map<std::uint16_t, const ResourceLeaf*>;
    using Names = std::map<ResourceKey, Languages>;
    std::map<ResourceKey, Names> types;
    for (const ResourceLeaf& leaf : tree.leaves) {
        // operator[] creates missing levels, so the slot is null the first time a (type, name,
        // language) triple is seen.
        const ResourceLeaf*& slot = types[leaf.type][leaf.name][leaf.language];
        RequirePe(slot == nullptr, pe_msg::kResourceGivenTwice);
        slot = &leaf;
    }

    // Sizes of the four areas, then their offsets.
    std::size_t directories = kDirectorySize + types.size() * kEntrySize;
    std::size_t dataEntries = 0, strings = 0;
    auto addString = [&strings](const ResourceKey& key) {
        // Each name costs a 2-byte length plus 2 bytes per code unit. A name used under several
        // types is written once for each use.
        if (key.IsName()) strings += 2 + 2 * key.name.size();
    };
    for (const auto& [type, names] : types) {
        addString(type);
        directories += kDirectorySize + names.size() * kEntrySize;
        for (const auto& [name, languages] : names) {
            addString(name);
            directories += kDirectorySize + languages.size() * kEntrySize;
            dataEntries += languages.size() * kDataEntrySize;
        }
    }
    // For example, one id type holding one id name in one language gives directories 24 + 24 + 24
    // = 72 bytes and data entries 16, so the strings start at 88.
    const std::size_t dataEntryStart = directories;
    const std::size_t stringStart = dataEntryStart + dataEntries;
    // Continuing the example, with no strings the data starts at AlignUp(88, 8) = 88, and 5 bytes
    // of data make the total 96.
    std::size_t dataStart = AlignUp(stringStart + strings, 8);
    std::size_t total = dataStart;
    // total stays a multiple of 8, so each leaf adds its size rounded up to 8. That is why summing
    // in list order gives the same total as writing in map order.
    for (const ResourceLeaf& leaf : tree.leaves) total = AlignUp(total + leaf.data.size(), 8);

    // The buffer starts zeroed, so alignment padding and each data entry's reserved word are zero.
    PeBytes out(total, 0);
    std::size_t nextDirectory = 0, nextDataEntry = dataEntryStart, nextString = stringStart, nextData = dataStart;
    auto nameField = [&](const ResourceKey& key) -> std::uint32_t {
        if (!key.IsName()) return key.id;
        const std::size_t at = nextString;
        Put16(out, at, std::uint16_t(key.name.size()));
        for (std::size_t i = 0; i < key.name.size(); ++i) Put16(out, at + 2 + 2 * i, std::uint16_t(key.name[i]));
        nextString += 2 + 2 * key.name.size();
        return std::uint32_t(at) | kHighBit;
    };
    // Reserves a directory of `count` entries, `named` of them names first.
    auto directory = [&](std::size_t named, std::size_t count) {
        const std::size_t at = nextDirectory;
        Put32(out, at, tree.characteristics);
        Put32(out, at + 4, tree.timeDateStamp);
        Put16(out, at + 8, tree.majorVersion);
        Put16(out, at + 10, tree.minorVersion);
        Put16(out, at + 12, std::uint16_t(named));
        Put16(out, at + 14, std::uint16_t(count - named));
        // Returns the offset of the directory's first entry slot; the caller fills its entries in
        // key order.
        nextDirectory += kDirectorySize + count * kEntrySize;
        return at + kDirectorySize;
    };
    auto namedCount = [](const auto& level) {
        std::size_t n = 0;
        for (const auto& entry : level) n += entry.first.IsName();
        return n;
    };

    // Breadth first: the root, every type's directory, every name's directory.
    std::size_t rootEntry = directory(namedCount(types), types.size());
    std::vector<std::pair<std::size_t, const Names*>> typeLevel;
    for (const auto& [type, names] : types) {
        Put32(out, rootEntry, nameField(type));
        // nextDirectory is read before directory() reserves space there, so this target is the
        // offset of the directory created on the next line.
        Put32(out, rootEntry + 4, std::uint32_t(nextDirectory) | kHighBit);
        typeLevel.emplace_back(directory(namedCount(names), names.size()), &names);
        rootEntry += kEntrySize;
    }
    std::vector<std::pair<std::size_t, const Languages*>> nameLevel;
    for (auto& [entry, names] : typeLevel)
        for (const auto& [name, languages] : *names) {
            Put32(out, entry, nameField(name));
            Put32(out, entry + 4, std::uint32_t(nextDirectory) | kHighBit);
            // Languages are always ids, so their directories have no named entries.
            nameLevel.emplace_back(directory(0, languages.size()), &languages);
            entry += kEntrySize;
        }
    for (auto& [entry, languages] : nameLevel)
        for (const auto& [language, leaf] : *languages) {
            Put32(out, entry, language);
            // A data entry's offset is stored without the high bit, which is what marks a leaf to
            // TreeReader.
            Put32(out, entry + 4, std::uint32_t(nextDataEntry));
            entry += kEntrySize;
            // Data is laid out in the same map order as the data entries, and each entry records
            // the data's RVA within the new section.
            Put32(out, nextDataEntry, std::uint32_t(sectionRva + nextData));
            Put32(out, nextDataEntry + 4, std::uint32_t(leaf->data.size()));
            Put32(out, nextDataEntry + 8, leaf->codePage);
            nextDataEntry += kDataEntrySize;
            std::copy(leaf->data.begin(), leaf->data.end(), out.begin() + std::ptrdiff_t(nextData));
            nextData = AlignUp(nextData + leaf->data.size(), 8);
        }
    return out;
}
