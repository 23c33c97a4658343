// Adding the payload resources to a SETUP stub.
#include "setup_image.h"

#include <utility>
#include <vector>

#include "patch_set.h"
#include "payload_checksum.h"
#include "pe_messages.h"
#include "pe_resources.h"
#include "resource_section.h"
#include "setup_stub.h"

namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDll = 0x2000;
constexpr std::uint16_t kSubsystemGui = 2;

// A refusal throws the plain Exception carrying the message as given, not the PeError that
// RequirePe raises.
void RequireStub(bool condition, const char* refusal) {
    if (!condition) throw Exception(refusal);
}

}  // namespace

bool IsWindowsProgram(const PeBytes& image) {
    if (!HasPeHeaders(image)) return false;
    // By the PE layout, the 32-bit value at 0x3C locates the PE signature. Past its 4 bytes, the
    // characteristics field lies 18 bytes into the file header.
    const std::uint16_t characteristics = LoadLE16(image, LoadLE32(image, 0x3C) + 4 + 18);
    return (characteristics & kExecutableImage) && !(characteristics & kDll);
}

namespace {

// The stub's image with the raw-data resources `added` (name, bytes), in the
// language of its forms.
PeBytes WithPayload(const PeBytes& stub, const std::vector<std::pair<const char*, const PeBytes*>>& added) {
    PeLayout pe;
    try {
        // A PeError from reading the layout, or from reading the resources below, is rethrown as
        // Exception with kNotPe, so callers of MakeSetupImage meet one exception kind.
        pe = ReadPeLayout(stub);
    } catch (const PeError& e) {
        throw Exception(FormatText(pe_msg::kNotPe, e.Message()));
    }
    // The checks run as machine, then program kind, then subsystem, so the first one that fails
    // names the refusal.
    RequireStub(pe.machine == kMachineI386 || pe.machine == kMachineAmd64, pe_msg::kStubNotX86);
    RequireStub((pe.characteristics & kExecutableImage) && !(pe.characteristics & kDll), pe_msg::kStubNotProgram);
    RequireStub(pe.subsystem == kSubsystemGui, pe_msg::kStubNotWindowed);

    ResourceTree tree;
    try {
        tree = ReadResources(stub, pe);
    } catch (const PeError& e) {
        throw Exception(FormatText(pe_msg::kNotPe, e.Message()));
    }
    const ResourceKey rcData = ResourceKey::Id(kRtRcData);
    const ResourceLeaf* form = tree.Find(rcData, ResourceKey::Name(setup_stub::kMainFormResource));
    if (!form || !tree.Find(rcData, ResourceKey::Name(setup_stub::kNoticeFormResource)))
        throw Exception(
            FormatText(pe_msg::kStubWithoutForms, setup_stub::kMainFormResource, setup_stub::kNoticeFormResource));
    // A stub that already carries the container or the patch set is refused. Only those two names
    // are checked, not the record or the banner.
    for (const char* payloadName : {payload::kPayloadResource, payload::kPatchSetResource})
        if (tree.Find(rcData, ResourceKey::Name(payloadName)))
            throw Exception(FormatText(pe_msg::kStubHasPayload, payloadName));
    // Every added leaf takes the main form's language, so the new resources sit beside the forms
    // under one language.
    const std::uint16_t language = form->language;
    for (const auto& [name, bytes] : added) tree.Put(rcData, ResourceKey::Name(name), language, *bytes);

    return WithResources(stub, pe, tree);
}

}  // namespace

PeBytes MakeSetupImage(const PeBytes& stub, const PeBytes& container, const PeBytes& checksumRecord,
                       const PeBytes* banner) {
    // The container and the record are always added, in that order. BANNER is appended only when a
    // banner is given; a null pointer leaves it out.
    std::vector<std::pair<const char*, const PeBytes*>> added = {{payload::kPayloadResource, &container},
                                                                 {payload::kChecksumResource, &checksumRecord}};
    if (banner) added.push_back({payload::kBannerResource, banner});
    return WithPayload(stub, added);
}

PeBytes MakePatchSetupImage(const PeBytes& stub, const PeBytes& patchSet, const PeBytes& checksumRecord,
                            const PeBytes* container, const PeBytes* banner) {
    std::vector<std::pair<const char*, const PeBytes*>> added = {{payload::kPatchSetResource, &patchSet},
                                                                 {payload::kChecksumResource, &checksumRecord}};
    // In a patch image the container is optional. When it is null, only EXEPATCH, EXESUM and
    // possibly BANNER are added.
    if (container) added.push_back({payload::kPayloadResource, container});
    if (banner) added.push_back({payload::kBannerResource, banner});
    return WithPayload(stub, added);
}
