// Finding the payload resources and the stub's version in a SETUP.exe.
#include "setup_contents.h"

#include "patch_set.h"
#include "payload_checksum.h"
#include "pe_messages.h"
#include "pe_resources.h"
#include "setup_stub.h"
#include "version_info.h"

namespace {

// Returns the kit version from the first version resource, in leaf order, that names it. Leaves of
// other types are skipped. A version resource that throws PeError, or that lacks the key, moves
// the search on to the next leaf, so an image without one yields the empty string.
std::string KitVersionOf(const ResourceTree& tree) {
    for (const ResourceLeaf& leaf : tree.leaves) {
        if (!(leaf.type == ResourceKey::Id(kRtVersion))) continue;
        try {
            if (auto version = VersionString(leaf.data, setup_stub::kKitVersionKey)) return *version;
        } catch (const PeError&) {
            // An unreadable version resource names no version.
        }
    }
    return {};
}

}  // namespace

// HasPeHeaders screens out non-PE input first. Anything ReadSetupContents rejects with PeError
// gives false, including a stub with no payload; exceptions of other types still propagate.
bool IsSetupImage(const PeBytes& image) {
    if (!HasPeHeaders(image)) return false;
    try {
        ReadSetupContents(image);
        return true;
    } catch (const PeError&) {
        return false;
    }
}

SetupContents ReadImageContents(const PeBytes& image) {
    const PeLayout pe = ReadPeLayout(image);
    const ResourceTree tree = ReadResources(image, pe);
    const ResourceKey rcData = ResourceKey::Id(kRtRcData);
    const ResourceLeaf* container = tree.Find(rcData, ResourceKey::Name(payload::kPayloadResource));
    const ResourceLeaf* record = tree.Find(rcData, ResourceKey::Name(payload::kChecksumResource));
    const ResourceLeaf* patchSet = tree.Find(rcData, ResourceKey::Name(payload::kPatchSetResource));
    // Each has-flag is kept apart from its bytes because a resource that is present may still be
    // empty, so an empty PeBytes cannot tell absent from present.
    SetupContents contents;
    if (container) contents.container = container->data;
    contents.hasContainer = container != nullptr;
    if (patchSet) contents.patchSet = patchSet->data;
    contents.hasPatchSet = patchSet != nullptr;
    if (record) contents.checksumRecord = record->data;
    contents.hasChecksumRecord = record != nullptr;
    // Both forms must be found; one alone leaves hasForms false.
    contents.hasForms = tree.Find(rcData, ResourceKey::Name(setup_stub::kMainFormResource)) &&
                        tree.Find(rcData, ResourceKey::Name(setup_stub::kNoticeFormResource));
    if (const ResourceLeaf* banner = tree.Find(rcData, ResourceKey::Name(payload::kBannerResource))) {
        contents.banner = banner->data;
        contents.hasBanner = true;
    }
    contents.machine = pe.machine;
    contents.signatureSize = pe.Directory(image, kPeSecurityDir).size;
    contents.kitVersion = KitVersionOf(tree);
    return contents;
}

SetupContents ReadSetupContents(const PeBytes& image) {
    SetupContents contents = ReadImageContents(image);
    // This payload check is the only difference from ReadImageContents: a stub with its forms but
    // no payload throws here.
    RequirePe(contents.HasPayload(), pe_msg::kNoPayload);
    return contents;
}

std::string MachineName(std::uint16_t machine) {
    if (machine == 0x14C) return "x86";
    if (machine == 0x8664) return "x64";
    return FormatText(pe_msg::kOtherMachine, std::to_string(machine));
}
