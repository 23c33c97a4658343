// Resource edits through the packer's own PE resource reader and writer: the
// tree is read, changed, and written back as a new resource section.
#include "pe_patch.h"

#include <stdexcept>

#include "exceptions.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "resource_section.h"

namespace {

std::u16string Utf16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Finds every RT_RCDATA leaf whose name matches `name`, applies `change` to each, then rebuilds
// the image with a new resource section. Any failure comes out as std::runtime_error: the packer's
// Exception is rethrown with its message, and no match throws "resource not found".
template <typename Change>
void EditRcData(std::vector<std::uint8_t>& image, const std::wstring& name, Change change) {
    try {
        const PeLayout pe = ReadPeLayout(image);
        ResourceTree tree = ReadResources(image, pe);
        const ResourceKey key{Utf16(name), 0};
        bool found = false;
        // Each matching leaf is changed, not only the first.
        for (ResourceLeaf& leaf : tree.leaves)
            if (leaf.type == ResourceKey::Id(kRtRcData) && leaf.name == key) {
                change(leaf);
                found = true;
            }
        if (!found) throw std::runtime_error("resource not found");
        // `image` is replaced only after every step has succeeded, so on a throw the caller's
        // bytes stay as they were.
        image = WithResources(image, pe, tree);
    } catch (const Exception& e) {
        throw std::runtime_error(e.Message());
    }
}

}  // namespace

void RenameRcData(std::vector<std::uint8_t>& image, const std::wstring& name, const std::wstring& newName) {
    EditRcData(image, name, [&](ResourceLeaf& leaf) { leaf.name = ResourceKey{Utf16(newName), 0}; });
}

void ReplaceRcData(std::vector<std::uint8_t>& image, const std::wstring& name, const std::vector<std::uint8_t>& data) {
    EditRcData(image, name, [&](ResourceLeaf& leaf) { leaf.data = data; });
}
