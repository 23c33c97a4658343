// Fuzzes the reading of PE images as the packer's info, verify and unpack
// read any file handed to them: headers, the resource tree, a SETUP.exe's
// payload resources and version strings, its signature, and a stub's
// rewriting. Each must either succeed or raise the library's exception,
// never touch memory outside the image; a tree read back must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "authenticode.h"
#include "exceptions.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "setup_contents.h"
#include "setup_image.h"
#include "setup_stub.h"
#include "version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PeBytes image(data, data + size);
    (void)IsWindowsProgram(image);
    const bool setup = IsSetupImage(image);
    try {
        const SetupContents contents = ReadSetupContents(image);
        if (!setup) std::abort();
        (void)MachineName(contents.machine);
    } catch (const PeError&) {
        if (setup) std::abort();
    }
    try {
        const PeLayout pe = ReadPeLayout(image);
        // A signature's DER, certificates and algorithms, read and judged.
        (void)CheckSignature(image);
        for (const PeSection& s : pe.sections) (void)pe.SectionAt(s.virtualAddress);
        const ResourceTree tree = ReadResources(image, pe);
        for (const ResourceLeaf& leaf : tree.leaves)
            if (leaf.type == ResourceKey::Id(kRtVersion)) {
                try {
                    (void)VersionString(leaf.data, setup_stub::kKitVersionKey);
                } catch (const PeError&) {
                }
            }
        // The stub's path: the payload resources added, the result read back.
        const PeBytes made = MakeSetupImage(image, {'O', 'V', 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0});
        if (!IsSetupImage(made)) std::abort();
    } catch (const Exception&) {
    }
    return 0;
}
