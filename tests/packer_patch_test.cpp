// packer setup --from: the patch SETUP.exe made from earlier builds, read
// back by info, verify and unpack and checked resource by resource; the
// refusals of bases that cannot be patched from, every file left as it
// was; and damaged patch sets reported as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_identity.h"
#include "digest_text.h"
#include "encoder.h"
#include "message_format.h"
#include "packer_fixture.h"
#include "patch_decode.h"
#include "patch_encode.h"
#include "patch_set.h"
#include "payload_checksum.h"
#include "pe_resources.h"
#include "resource_section.h"
#include "setup_image.h"

namespace {

using namespace test_inputs;

// Lowercase hex text of the SHA-256 of `b`, the form the packer prints after "sha256".
std::string Sha(const Bytes& b) { return packer::HexDigest(publish::Sha256Of(b.data(), b.size())); }

// The kRtRcData resource named `name`, or null when the tree has none; callers assert or rely on
// its presence before dereferencing.
const ResourceLeaf* Resource(const ResourceTree& tree, const char* name) {
    return tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name(name));
}

// Copies digest.size() bytes (32 for SHA-256) from a raw field of a parsed patch set; the pointer
// must have that many bytes behind it.
publish::Sha256Digest DigestAt(const std::uint8_t* sha256) {
    publish::Sha256Digest digest;
    std::copy(sha256, sha256 + digest.size(), digest.begin());
    return digest;
}

class PackerPatch : public PackerCommandLine {
protected:
    void SetUp() override {
        PackerCommandLine::SetUp();
        fresh_ = Concat({Program(), Text(20000, 3)});
        near_ = fresh_;
        // Flips one byte every 1500 from 19000 bytes before the end: end-19000, end-17500, …,
        // end-1000, 13 bytes in all. near_ keeps fresh_'s size and differs only slightly.
        for (std::size_t at = near_.size() - 19000; at < near_.size(); at += 1500) near_[at] ^= 0x5A;
        // far_ is shorter and ends in random bytes, so its patch has more to carry than near_'s.
        far_ = Concat({Program(), Text(15000, 3), RandomBytes(700, 4)});
        Write("NEW.EXE", fresh_);
        Write("OLD1.EXE", near_);
        Write("OLD2.EXE", far_);
        Write("stub.exe", Stub());
    }

    // The extra options go after --stub; the output defaults to SETUP.exe, which each call
    // overwrites.
    int MakePatchSetup(std::vector<std::string> extra, const std::string& out = "SETUP.exe") {
        std::vector<std::string> args = {"setup", PathOf("NEW.EXE"), PathOf(out), "--stub", PathOf("stub.exe")};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    Bytes fresh_, near_, far_;
};

TEST_F(PackerPatch, PatchesEachBaseIntoTheNewBuild) {
    // Both passes write the same SETUP.exe; the second overwrites the first and every check reads
    // the current one.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "--full" : "patches only");
        // Both spellings of --from are given, a separate argument and one joined with "=".
        std::vector<std::string> extra = {"--from", PathOf("OLD1.EXE"), "--from=" + PathOf("OLD2.EXE")};
        if (full) extra.push_back("--full");
        ASSERT_EQ(MakePatchSetup(extra), 0) << err_.str();
        const Bytes image = Read("SETUP.exe");
        const ResourceTree tree = ReadResources(image, ReadPeLayout(image));
        const ResourceLeaf* setLeaf = Resource(tree, "EXEPATCH");
        const ResourceLeaf* sum = Resource(tree, "EXESUM");
        const ResourceLeaf* exe = Resource(tree, "EXE");
        ASSERT_TRUE(setLeaf && sum);
        // The EXE resource is there exactly when --full was given.
        ASSERT_EQ(exe != nullptr, full);
        const std::string summary = out_.str();
        // rfind(…, 0) == 0 tests that the summary starts with this text; the crc32 value after it
        // is not compared.
        EXPECT_EQ(
            summary.rfind(PathOf("SETUP.exe") + ": " + packer::Grouped(image.size()) + " bytes, carrying patches to " +
                              PathOf("NEW.EXE") + " (" + packer::Grouped(fresh_.size()) + " bytes, crc32 ",
                          0),
            0u)
            << summary;
        // exe is dereferenced only when full, where the assertion above has shown it is present.
        const std::string whole = full ? ", and the whole build packed into " + packer::Grouped(exe->data.size()) +
                                             " bytes for any other file"
                                       : "";
        EXPECT_NE(summary.find(", sha256 " + Sha(fresh_) + ") from 2 earlier builds (patch set " +
                               packer::Grouped(setLeaf->data.size()) + " bytes)" + whole + "\n"),
                  std::string::npos)
            << summary;

        payload::PatchSet set;
        // Read returns false on a set it cannot parse, which stops this pass.
        ASSERT_TRUE(payload::PatchSet::Read(setLeaf->data.data(), setLeaf->data.size(), set));
        EXPECT_EQ(set.target.size, fresh_.size());
        EXPECT_EQ(DigestAt(set.target.sha256), publish::Sha256Of(fresh_.data(), fresh_.size()));
        ASSERT_EQ(set.bases.size(), 2u);
        const Bytes* olds[] = {&near_, &far_};
        // Bases are stored in --from order. Each patch, applied to its base into a buffer of the
        // target's size, must rebuild the new build byte for byte.
        for (std::size_t i = 0; i < 2; ++i) {
            const Bytes& old = *olds[i];
            EXPECT_EQ(set.bases[i].identity.size, old.size());
            EXPECT_EQ(DigestAt(set.bases[i].identity.sha256), publish::Sha256Of(old.data(), old.size()));
            Bytes rebuilt(fresh_.size());
            ASSERT_TRUE(ApplyPatch(old.data(), old.size(), set.bases[i].patch, set.bases[i].patchSize, rebuilt.data(),
                                   rebuilt.size()));
            EXPECT_TRUE(rebuilt == fresh_) << "base " << i + 1;
        }
        // EXESUM holds the new build's integrity record even in a SETUP.exe that carries only
        // patches.
        const auto record = MakeChecksumRecord(fresh_.data(), fresh_.size());
        EXPECT_EQ(sum->data, Bytes(record.begin(), record.end()));
        if (full) {
            EXPECT_TRUE(Decode(exe->data) == fresh_);
        }

        // info: the new build's digest is the one line starting "sha256 ", then each base.
        ASSERT_EQ(Run({"info", PathOf("SETUP.exe")}), 0) << err_.str();
        const std::string info = out_.str();
        EXPECT_NE(info.find("\nsha256 " + Sha(fresh_) + "\n"), std::string::npos) << info;
        // find and rfind meeting at one position means exactly one line starts with "sha256 "; the
        // base lines carry their digests after "sha256 " in mid-line.
        EXPECT_EQ(info.find("\nsha256 "), info.rfind("\nsha256 ")) << info;
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string line = "\nbase " + std::to_string(i + 1) + "        " + packer::Grouped(olds[i]->size()) +
                                     " bytes  patch " + packer::Grouped(set.bases[i].patchSize) + " bytes  sha256 " +
                                     Sha(*olds[i]) + "\n";
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;
        }
        EXPECT_NE(info.find("\npatches from  2 earlier builds, patch set " + packer::Grouped(setLeaf->data.size()) +
                            " bytes (each patch matches its SHA-256)\n"),
                  std::string::npos)
            << info;
        // "container     none" appears exactly when no whole build was packed.
        EXPECT_EQ(info.find("container     none") == std::string::npos, full) << info;

        // verify: the new build, each patch checked, also rebuilt from a base; not a base, nor a build it does
        // not know.
        const std::string verified = PathOf("SETUP.exe") + " carries exactly " + PathOf("NEW.EXE") + " (" +
                                     packer::Grouped(fresh_.size()) + " bytes, sha256 " + Sha(fresh_) + ")\n";
        // Without --from, each base's patch is checked against its recorded digest but not
        // applied.
        const std::string checked = "patch matches its SHA-256 (not applied: give it with --from)\n";
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("NEW.EXE")}), 0) << err_.str();
        EXPECT_EQ(out_.str(), verified + "  base 1        " + checked + "  base 2        " + checked);
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("NEW.EXE"), "--from", PathOf("OLD2.EXE")}), 0)
            << err_.str();
        EXPECT_EQ(out_.str(), verified + "  base 1        " + checked + "  base 2        applied to " +
                                  PathOf("OLD2.EXE") + ": gives exactly " + PathOf("NEW.EXE") + "\n");
        // An earlier build is not the carried one: verify compares the given file with the new
        // build only.
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("OLD1.EXE")}), 1);
        EXPECT_NE(err_.str().find("carries another build than"), std::string::npos) << err_.str();
        // Both bases in one run, one line each; a file none of them is refused,
        // unless the whole build is carried, which SETUP.exe gives it.
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("NEW.EXE"), "--from", PathOf("OLD2.EXE"), "--from",
                       PathOf("OLD1.EXE")}),
                  0)
            << err_.str();
        // The bases were given in reverse order, yet the lines follow base order, each naming the
        // file that rebuilt it.
        EXPECT_EQ(out_.str(), verified + "  base 1        applied to " + PathOf("OLD1.EXE") + ": gives exactly " +
                                  PathOf("NEW.EXE") + "\n  base 2        applied to " + PathOf("OLD2.EXE") +
                                  ": gives exactly " + PathOf("NEW.EXE") + "\n");
        // stub.exe is none of the bases; it is accepted only when the whole build is carried, and
        // the report then checks base 2's patch by its digest.
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("NEW.EXE"), "--from", PathOf("OLD1.EXE"), "--from",
                       PathOf("stub.exe")}),
                  full ? 0 : 1);
        if (full)
            EXPECT_EQ(out_.str(), verified + "  base 1        applied to " + PathOf("OLD1.EXE") + ": gives exactly " +
                                      PathOf("NEW.EXE") + "\n  base 2        " + checked + "  " + PathOf("stub.exe") +
                                      " is none of its bases: the whole build it carries gives exactly " +
                                      PathOf("NEW.EXE") + "\n");
        else
            EXPECT_EQ(err_.str(), "packer: " + PathOf("stub.exe") + ": is not one of the builds " +
                                      PathOf("SETUP.exe") + " patches from\n");

        // unpack: the whole build when carried, else only from a base.
        fs::remove(dir_ / "out.exe");
        // out.exe is removed before each unpack so Read sees this run's output, not the previous
        // pass's or run's.
        EXPECT_EQ(Run({"unpack", PathOf("SETUP.exe"), PathOf("out.exe")}), full ? 0 : 1) << err_.str();
        if (full) {
            EXPECT_TRUE(Read("out.exe") == fresh_);
        } else {
            EXPECT_EQ(err_.str(), "packer: " + PathOf("SETUP.exe") +
                                      ": carries no whole build, only patches from earlier builds: give one of them "
                                      "with --from OLD to rebuild it\n");
        }
        fs::remove(dir_ / "out.exe");
        // One base is enough to rebuild the new build whether or not the whole build is carried.
        ASSERT_EQ(Run({"unpack", PathOf("SETUP.exe"), PathOf("out.exe"), "--from", PathOf("OLD1.EXE")}), 0)
            << err_.str();
        EXPECT_TRUE(Read("out.exe") == fresh_);
        EXPECT_EQ(out_.str(), PathOf("out.exe") + ": " + packer::Grouped(fresh_.size()) + " bytes, the build " +
                                  PathOf("SETUP.exe") + " carries, rebuilt from " + PathOf("OLD1.EXE") + "\n");
    }
}

TEST_F(PackerPatch, RefusesBasesItCannotPatchFrom) {
    // The same bytes as OLD1.EXE under another name, to be caught as the same build.
    Write("copy-of-OLD1.EXE", near_);
    Write("empty.exe", {});
    Write("NEW.ovk", PackContainer(fresh_.data(), fresh_.size()));
    Write("readme.txt", Text(500, 5));
    StubShape dll{false, true, false, false, 2, {}, {}, {}};
    // A DLL built by the stub builder, a Windows program of a kind that cannot be a base.
    dll.dll = true;
    Write("game.dll", BuildStub(dll));
    // A patch SETUP.exe made before the cases; it serves as a SETUP.exe given as a base and is
    // copied to SETUP.exe below.
    ASSERT_EQ(MakePatchSetup({"--from", PathOf("OLD1.EXE")}, "PATCH.exe"), 0) << err_.str();
    const std::string sameAs = "is the same build as ";
    const struct {
        std::vector<std::string> args;
        std::string named, cause;
    } cases[] = {
        {{"--from", PathOf("NEW.EXE")}, PathOf("NEW.EXE"), sameAs + PathOf("NEW.EXE") + "; give the earlier builds"},
        {{"--from", PathOf("OLD1.EXE"), "--from", PathOf("copy-of-OLD1.EXE")},
         PathOf("copy-of-OLD1.EXE"),
         sameAs + PathOf("OLD1.EXE") + ", given before"},
        {{"--from", PathOf("OLD1.EXE"), "--from", PathOf("OLD1.EXE")},
         PathOf("OLD1.EXE"),
         sameAs + PathOf("OLD1.EXE") + ", given before"},
        {{"--from", PathOf("readme.txt")}, PathOf("readme.txt"), "is not a Windows program (no MZ/PE headers)"},
        {{"--from", PathOf("game.dll")}, PathOf("game.dll"), "is a DLL or driver"},
        {{"--from", PathOf("PATCH.exe")},
         PathOf("PATCH.exe"),
         "is a SETUP.exe, not a game build: give an earlier OVAK.EXE with --from\n"},
        {{"--from", PathOf("NEW.ovk")},
         PathOf("NEW.ovk"),
         "is a container, not a game build: give an earlier OVAK.EXE with --from\n"},
        {{"--from", PathOf("empty.exe")},
         PathOf("empty.exe"),
         "is empty, not an earlier build: give an earlier OVAK.EXE with --from\n"},
        {{"--from", PathOf("SETUP.exe")}, PathOf("SETUP.exe"), "is the same file as " + PathOf("SETUP.exe")},
    };
    // SETUP.exe now exists as a patch SETUP.exe, so the last case can name the output itself as a
    // base; the snapshot is taken after every input is written.
    Write("SETUP.exe", Read("PATCH.exe"));
    const auto before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named + " " + c.cause);
        EXPECT_EQ(MakePatchSetup(c.args), 1);
        const std::string err = err_.str();
        // A starts-with check: causes ending in "\n" are matched whole, the others only as
        // prefixes; the count below still requires a single line.
        EXPECT_EQ(err.rfind("packer: " + c.named + ": " + c.cause, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(Snapshot() == before) << "a file was changed, made or left behind";
    }
    // Swapped: the new build given where the output goes.
    EXPECT_EQ(Run({"setup", PathOf("OLD1.EXE"), PathOf("NEW.EXE"), "--from", PathOf("OLD2.EXE"), "--stub",
                   PathOf("stub.exe")}),
              1);
    // The new build in the output's place: NEW.EXE exists and is a Windows program, so setup will
    // not overwrite it.
    EXPECT_NE(err_.str().find("exists and is a Windows program but not a SETUP.exe"), std::string::npos);
    EXPECT_TRUE(Snapshot() == before);
    // --full without a base, and more than one base for unpack, are usage errors.
    EXPECT_EQ(MakePatchSetup({"--full"}), 2);
    EXPECT_EQ(err_.str().rfind("packer: option --full needs --from OLD", 0), 0u) << err_.str();
    EXPECT_EQ(Run({"unpack", PathOf("SETUP.exe"), PathOf("out.exe"), "--from", PathOf("OLD1.EXE"), "--from",
                   PathOf("OLD2.EXE")}),
              2);
    EXPECT_TRUE(Snapshot() == before);
}

// The image with one resource's data replaced (same size, so the layout holds).
Bytes WithResource(const Bytes& image, const char* name, const Bytes& data) {
    const PeLayout pe = ReadPeLayout(image);
    ResourceTree tree = ReadResources(image, pe);
    // Dereferenced unchecked: `name` must already be a resource of the image.
    const std::uint16_t language = Resource(tree, name)->language;
    tree.Put(ResourceKey::Id(kRtRcData), ResourceKey::Name(name), language, data);
    return WithResources(image, pe, tree);
}

TEST_F(PackerPatch, DamagedPatchSetsAreReported) {
    ASSERT_EQ(MakePatchSetup({"--from", PathOf("OLD1.EXE"), "--full"}), 0) << err_.str();
    const Bytes image = Read("SETUP.exe");
    const ResourceTree tree = ReadResources(image, ReadPeLayout(image));
    const Bytes set = Resource(tree, "EXEPATCH")->data;
    const Bytes sum = Resource(tree, "EXESUM")->data;
    // Copies of the set and the record, each damaged in one place below.
    Bytes otherTarget = set, otherLength = sum, cutSet = set, patchOfOther = set, otherPatchBytes = set;
    otherTarget[12] ^= 1;                                    // the new build's SHA-256
    otherLength[0] ^= 1;                                     // the record's length
    cutSet[44] = 0;                                          // no bases
    // The u32 at 48 + 36 is used as the offset of base 1's patch within the set and the one at 48
    // + 40 as its length, so both edits land inside that patch, the second at its middle.
    patchOfOther[LoadU32LE(set.data() + 48 + 36) + 4] ^= 1;  // the patch header's OLD size
    otherPatchBytes[LoadU32LE(set.data() + 48 + 36) + LoadU32LE(set.data() + 48 + 40) / 2] ^= 0x55;  // its coded bytes
    const std::string damaged = "carries a damaged payload: ";
    const struct {
        const char* what;
        Bytes image;
        std::string cause;
    } cases[] = {
        {"target of another build", WithResource(image, "EXEPATCH", otherTarget),
         damaged + "the patch set's new build differs from the carried one"},
        {"record of another length", WithResource(image, "EXESUM", otherLength),
         damaged + "the patch set's new build does not match its integrity record (EXESUM)"},
        {"no bases", WithResource(image, "EXEPATCH", cutSet), damaged + "its patch set (EXEPATCH) is malformed"},
        {"patch for another size", WithResource(image, "EXEPATCH", patchOfOther),
         damaged + "the patch for base 1 is damaged"},
        {"patch bytes changed", WithResource(image, "EXEPATCH", otherPatchBytes),
         damaged + "the patch for base 1 is damaged (it does not match its SHA-256)"},
    };
    // All three commands, even verify given the right base with --from, report the same one line
    // and exit 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.exe", c.image);
        const std::string line = "packer: " + PathOf("bad.exe") + ": " + c.cause + "\n";
        EXPECT_EQ(Run({"info", PathOf("bad.exe")}), 1);
        EXPECT_EQ(err_.str(), line);
        EXPECT_EQ(Run({"verify", PathOf("bad.exe"), PathOf("NEW.EXE")}), 1);
        EXPECT_EQ(err_.str(), line);
        EXPECT_EQ(Run({"verify", PathOf("bad.exe"), PathOf("NEW.EXE"), "--from", PathOf("OLD1.EXE")}), 1);
        EXPECT_EQ(err_.str(), line);
    }
}

// A patch SETUP.exe made before patch sets recorded each patch's SHA-256
// (version 1) is read as before; its patches are checked only by applying
// them.
TEST_F(PackerPatch, AVersion1PatchSetIsCheckedOnlyByApplyingItsPatch) {
    // The patch is encoded directly and packed into a version 1 set by MakePatchSetupImage,
    // without going through the setup command.
    const Bytes patch = EncodePatch(near_.data(), near_.size(), fresh_.data(), fresh_.size());
    Bytes otherPatch = patch;
    // The middle byte is flipped; a version 1 set records no patch digest, so only applying the
    // patch can find the damage.
    otherPatch[patch.size() / 2] ^= 0x55;
    const auto record = MakeChecksumRecord(fresh_.data(), fresh_.size());
    // The cast gives both elements the type const Bytes*: &patch already has it, &otherPatch does
    // not, and a braced list needs one element type.
    for (const Bytes* p : {&patch, static_cast<const Bytes*>(&otherPatch)}) {
        const bool intact = p == &patch;
        SCOPED_TRACE(intact ? "intact" : "patch bytes changed");
        // One target identity, one base identity and one patch, at patch-set version 1.
        const Bytes set = payload::PatchSet::Write(payload::IdentityOf(fresh_), {payload::IdentityOf(near_)}, {*p},
                                                   payload::kPatchSetVersion1);
        Write("old.exe", MakePatchSetupImage(Stub(), set, Bytes(record.begin(), record.end())));
        ASSERT_EQ(Run({"info", PathOf("old.exe")}), 0) << err_.str();
        const std::string unchecked = " bytes (version 1: its patches can be checked only by verify --from)\n";
        EXPECT_NE(
            out_.str().find("\npatches from  1 earlier build, patch set " + packer::Grouped(set.size()) + unchecked),
            std::string::npos)
            << out_.str();
        // verify without --from still succeeds for both, because there is no recorded digest to
        // compare the patch with.
        ASSERT_EQ(Run({"verify", PathOf("old.exe"), PathOf("NEW.EXE")}), 0) << err_.str();
        EXPECT_NE(out_.str().find("\n  base 1        not checked: a version 1 patch set records no patch digests "
                                  "(give it with --from)\n"),
                  std::string::npos)
            << out_.str();
        // Applying the damaged patch to OLD1.EXE fails, so only this run tells the two apart, with
        // exit code 1.
        EXPECT_EQ(Run({"verify", PathOf("old.exe"), PathOf("NEW.EXE"), "--from", PathOf("OLD1.EXE")}), intact ? 0 : 1);
        if (intact) {
            EXPECT_NE(out_.str().find("\n  base 1        applied to " + PathOf("OLD1.EXE")), std::string::npos)
                << out_.str();
        } else {
            EXPECT_EQ(err_.str(), "packer: " + PathOf("old.exe") +
                                      ": carries a damaged payload: the patch for base 1 is damaged\n");
        }
    }
}

}  // namespace
