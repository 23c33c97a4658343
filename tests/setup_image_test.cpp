// SETUP.exe made from a stub: the payload resources added to every layout a
// stub can have, the rest of the image kept, and stubs refused when they
// are not SETUP stubs or cannot take the resources.
#include <gtest/gtest.h>

#include <string>

#include "exceptions.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "setup_image.h"
#include "stub_builder.h"

namespace {

// A 16-byte container header with token-stream length 3 and decoded length 5, then three token
// bytes. The record holds length 5 followed by four more bytes. The tests only compare these bytes
// after the round trip.
const PeBytes kContainer = {'O', 'V', 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0x1F, 'a', 'b', 'c'};
const PeBytes kRecord = {5, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF};

// Takes virtualSize bytes from the section's raw data, so padding up to rawSize is left out.
// Returns empty when no section has that name.
PeBytes SectionBytes(const PeBytes& image, const PeLayout& pe, const std::string& name) {
    for (const PeSection& s : pe.sections)
        if (s.name == name) return PeBytes(image.begin() + s.rawPointer, image.begin() + s.rawPointer + s.virtualSize);
    return {};
}

// The stubs cover both PE32 and PE32+, with the resources followed by relocations or last, and one
// signed stub.
TEST(SetupImage, AddsThePayloadToEveryStubLayout) {
    const struct {
        const char* what;
        StubShape shape;
    } cases[] = {
        {"PE32 with relocations", {false, true, false, false, 2, StubForms(), {}, {}}},
        {"PE32+ with relocations", {true, true, false, false, 2, StubForms(), {}, {}}},
        {"PE32, resources last", {false, false, false, false, 2, StubForms(), {}, {}}},
        {"signed PE32+", {true, true, false, false, 2, StubForms(), PeBytes(0x468, 0x30), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PeBytes stub = BuildStub(c.shape);
        const PeLayout before = ReadPeLayout(stub);
        const PeBytes image = MakeSetupImage(stub, kContainer, kRecord);
        const PeLayout after = ReadPeLayout(image);

        const ResourceTree tree = ReadResources(image, after);
        const auto rcData = ResourceKey::Id(kRtRcData);
        // Exactly two leaves, EXE and EXESUM, are added; every other leaf of the stub must remain
        // with its data and language.
        ASSERT_EQ(tree.leaves.size(), c.shape.resources.size() + 2);
        for (const ResourceLeaf& old : c.shape.resources) {
            const ResourceLeaf* now = tree.Find(old.type, old.name);
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->data, old.data);
            EXPECT_EQ(now->language, old.language);
        }
        const ResourceLeaf* exe = tree.Find(rcData, ResourceKey::Name("EXE"));
        const ResourceLeaf* sum = tree.Find(rcData, ResourceKey::Name("EXESUM"));
        ASSERT_TRUE(exe && sum);
        EXPECT_EQ(exe->data, kContainer);
        EXPECT_EQ(sum->data, kRecord);
        // The new resources take language 1033.
        EXPECT_EQ(exe->language, 1033);

        // The PE checksum must be recomputed after the rewrite to match the new bytes.
        EXPECT_EQ(LoadLE32(image, after.checksumOffset), PeChecksum(image, after.checksumOffset));
        // The security directory is cleared, so the signed stub's certificate is not kept.
        EXPECT_EQ(after.Directory(image, kPeSecurityDir).address, 0u);
        // The image ends where the sections end, so nothing stays after them.
        EXPECT_EQ(image.size(), after.EndOfSections()) << "nothing after the sections";
        // The code section's bytes are carried over unchanged.
        EXPECT_EQ(SectionBytes(image, after, ".text"), SectionBytes(stub, before, ".text"));
        // When there are relocations they stay the last section, placed after the grown resources,
        // and the relocation directory follows them to their new address.
        if (c.shape.reloc) {
            EXPECT_EQ(SectionBytes(image, after, ".reloc"), SectionBytes(stub, before, ".reloc"));
            const PeSection& reloc = after.sections.back();
            EXPECT_EQ(after.Directory(image, kPeRelocDir).address, reloc.virtualAddress);
            EXPECT_GE(reloc.virtualAddress, after.sections[1].virtualAddress + after.sections[1].virtualSize);
        }
        const PeSection& last = after.sections.back();
        // SizeOfImage is the end of the last section rounded up to 0x1000. For example, a section
        // at 0x5000 of size 0x234 gives 0x6000.
        EXPECT_EQ(LoadLE32(image, after.sizeOfImageOffset),
                  (last.virtualAddress + last.virtualSize + 0xFFF) / 0x1000 * 0x1000);
    }
}

// Every refusal below must come with the message that gives its reason.
TEST(SetupImage, RefusesWhatIsNotAStubOrCannotTakeResources) {
    auto shape = [](auto change) {
        StubShape s{false, true, false, false, 2, StubForms(), {}, {}};
        change(s);
        return BuildStub(s);
    };
    PeBytes cut = shape([](StubShape&) {});
    // Cutting the file to 0x500 bytes leaves the sections' raw bytes partly outside it.
    cut.resize(0x500);
    // The code section's header pointing at the resources' bytes: cutting
    // those off to rewrite them would leave it pointing into the new ones.
    PeBytes aliased = shape([](StubShape&) {});
    {
        const PeLayout pe = ReadPeLayout(aliased);
        const PeSection& resources = pe.sections[1];
        // Offsets 16 and 20 in a PE section header are SizeOfRawData and PointerToRawData. The
        // code section is pointed at exactly the resources' range.
        StoreLE32(aliased, pe.sections[0].headerOffset + 16, resources.rawSize);
        StoreLE32(aliased, pe.sections[0].headerOffset + 20, resources.rawPointer);
    }
    std::vector<ResourceLeaf> carrying = StubForms();
    // A stub that already has an EXE leaf is taken to be a finished SETUP.exe.
    carrying.push_back({ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"), 1033, 0, PeBytes(4, 1)});
    const struct {
        const char* what;
        PeBytes stub;
        std::string message;
    } cases[] = {
        {"text", PeBytes(5000, 'x'), "is not a Windows executable: no MZ/PE headers"},
        {"cut short", cut, "is not a Windows executable: a section's bytes lie outside the file"},
        {"DLL", shape([](StubShape& s) { s.dll = true; }), "is not a SETUP stub: not a program"},
        {"console program", shape([](StubShape& s) { s.subsystem = 3; }),
         "is not a SETUP stub: not a windowed program"},
        {"no forms", shape([](StubShape& s) { s.resources.erase(s.resources.begin()); }),
         "is not a SETUP stub: it has no TFORM1 and TFORM3 forms"},
        {"already a SETUP.exe", shape([&](StubShape& s) { s.resources = carrying; }),
         "is not a SETUP stub: it already carries a payload (EXE resource)"},
        {"data after resources", shape([](StubShape& s) { s.dataAfterResources = true; }),
         "cannot take new resources: a section other than the relocations follows the resources"},
        {"stray bytes at the end", shape([](StubShape& s) { s.trailer = PeBytes(100, 7); }),
         "cannot take new resources: it carries data after its sections"},
        {"code bytes after the resources", aliased,
         "cannot take new resources: a section before the resources has bytes after them"},
    };
    // Any image accepted here counts as a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MakeSetupImage(c.stub, kContainer, kRecord);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // rfind(message, 0) == 0 checks that the message starts with the expected text, so it
            // may add details after it.
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
        }
    }
}

TEST(SetupImage, APatchSetupCarriesItsSetRecordAndOptionallyTheContainer) {
    const PeBytes set = {'O', 'V', 'P', 'S', 1, 0, 0, 0};
    const PeBytes stub = BuildStub({false, true, false, false, 2, StubForms(), {}, {}});
    // The same stub is packed once without the container and once with it.
    for (const PeBytes* container : {static_cast<const PeBytes*>(nullptr), &kContainer}) {
        SCOPED_TRACE(container ? "with the container" : "patches only");
        const PeBytes image = MakePatchSetupImage(stub, set, kRecord, container);
        const PeLayout pe = ReadPeLayout(image);
        const ResourceTree tree = ReadResources(image, pe);
        const auto rcData = ResourceKey::Id(kRtRcData);
        // Two leaves are added (EXEPATCH and EXESUM), plus EXE only when a container is given.
        ASSERT_EQ(tree.leaves.size(), StubForms().size() + (container ? 3 : 2));
        const ResourceLeaf* patches = tree.Find(rcData, ResourceKey::Name("EXEPATCH"));
        const ResourceLeaf* sum = tree.Find(rcData, ResourceKey::Name("EXESUM"));
        const ResourceLeaf* exe = tree.Find(rcData, ResourceKey::Name("EXE"));
        ASSERT_TRUE(patches && sum);
        EXPECT_EQ(patches->data, set);
        EXPECT_EQ(sum->data, kRecord);
        EXPECT_EQ(patches->language, 1033);
        if (container) {
            ASSERT_NE(exe, nullptr);
            EXPECT_EQ(exe->data, kContainer);
        } else {
            EXPECT_EQ(exe, nullptr);
        }
        // The patch image's checksum is kept consistent in the same way as the full image's.
        EXPECT_EQ(LoadLE32(image, pe.checksumOffset), PeChecksum(image, pe.checksumOffset));

        // A SETUP.exe of either kind is no stub for another.
        try {
            // Feeding a finished patch SETUP.exe back in as a stub must be refused, just like the
            // full kind.
            MakeSetupImage(image, kContainer, kRecord);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message().rfind("is not a SETUP stub: it already carries a payload", 0), 0u) << e.Message();
        }
    }
}

// Only a non-DLL image with valid headers is a program: a DLL, a bare 'M','Z' and a stub with one
// changed byte are all refused.
TEST(SetupImage, KnowsAProgramFromOtherFiles) {
    StubShape program{false, true, false, false, 2, {}, {}, {}};
    StubShape dll = program;
    dll.dll = true;
    EXPECT_TRUE(IsWindowsProgram(BuildStub(program)));
    EXPECT_FALSE(IsWindowsProgram(BuildStub(dll)));
    EXPECT_FALSE(IsWindowsProgram(PeBytes{'M', 'Z'}));
    PeBytes noPe = BuildStub(program);
    noPe[0x80] = 'N';
    EXPECT_FALSE(IsWindowsProgram(noPe));
}

}  // namespace
