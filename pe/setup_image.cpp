// Adding the payload resources to a SETUP stub.
#include "setup_image.h"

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

Bytes MakeSetupImage(const Bytes& stub, const Bytes& container, const Bytes& checksumRecord) {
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
    const std::uint16_t language = form->language;
    tree.Put(rcData, ResourceKey::Name(payload::kPayloadResource), language, container);
    tree.Put(rcData, ResourceKey::Name(payload::kChecksumResource), language, checksumRecord);

    return WithResources(stub, pe, tree);
}
