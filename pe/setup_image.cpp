// Adding the payload resources to a SETUP stub.
#include "setup_image.h"

#include <utility>
#include <vector>

#include "patch_set.h"
#include "payload_checksum.h"
#include "pe_messages.h"
#include "pe_resources.h"
#include "resource_section.h"

namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDll = 0x2000;
constexpr std::uint16_t kSubsystemGui = 2;

void RequireStub(bool condition, const char* why) {
    if (!condition) throw Exception(FormatMessage1(pe_msg::kNotStub, why));
}

}  // namespace

bool IsWindowsProgram(const Bytes& image) {
    if (!HasPeHeaders(image)) return false;
    const std::uint16_t characteristics = LoadLE16(image, LoadLE32(image, 0x3C) + 4 + 18);
    return (characteristics & kExecutableImage) && !(characteristics & kDll);
}

namespace {

// The stub's image with the raw-data resources `added` (name, bytes), in the
// language of its forms.
Bytes WithPayload(const Bytes& stub, const std::vector<std::pair<const char*, const Bytes*>>& added) {
    PeLayout pe;
    try {
        pe = ReadPeLayout(stub);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(pe_msg::kNotPe, e.Message()));
    }
    RequireStub(pe.machine == kMachineI386 || pe.machine == kMachineAmd64, "not an x86 or x64 program");
    RequireStub((pe.characteristics & kExecutableImage) && !(pe.characteristics & kDll), "not a program");
    RequireStub(pe.subsystem == kSubsystemGui, "not a windowed program");

    ResourceTree tree;
    try {
        tree = ReadResources(stub, pe);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(pe_msg::kNotPe, e.Message()));
    }
    const ResourceKey rcData = ResourceKey::Id(kRtRcData);
    const ResourceLeaf* form = tree.Find(rcData, ResourceKey::Name("TFORM1"));
    RequireStub(form && tree.Find(rcData, ResourceKey::Name("TFORM3")), "it has no TFORM1 and TFORM3 forms");
    RequireStub(!tree.Find(rcData, ResourceKey::Name(payload::kPayloadResource)),
                "it already carries a payload (EXE resource)");
    RequireStub(!tree.Find(rcData, ResourceKey::Name(payload::kPatchSetResource)),
                "it already carries a payload (EXEPATCH resource)");
    const std::uint16_t language = form->language;
    for (const auto& [name, bytes] : added) tree.Put(rcData, ResourceKey::Name(name), language, *bytes);

    return WithResources(stub, pe, tree);
}

}  // namespace

Bytes MakeSetupImage(const Bytes& stub, const Bytes& container, const Bytes& checksumRecord, const Bytes* banner) {
    std::vector<std::pair<const char*, const Bytes*>> added = {{payload::kPayloadResource, &container},
                                                               {payload::kChecksumResource, &checksumRecord}};
    if (banner) added.push_back({payload::kBannerResource, banner});
    return WithPayload(stub, added);
}

Bytes MakePatchSetupImage(const Bytes& stub, const Bytes& patchSet, const Bytes& checksumRecord, const Bytes* container,
                          const Bytes* banner) {
    std::vector<std::pair<const char*, const Bytes*>> added = {{payload::kPatchSetResource, &patchSet},
                                                               {payload::kChecksumResource, &checksumRecord}};
    if (container) added.push_back({payload::kPayloadResource, container});
    if (banner) added.push_back({payload::kBannerResource, banner});
    return WithPayload(stub, added);
}
