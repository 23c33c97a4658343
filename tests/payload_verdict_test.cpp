// SETUP.exe and the packer's verify judge the same bytes alike: a table of
// full and patch SETUP.exe files, intact and damaged resource by resource,
// each run through the updater's engine (for every player the file is
// made for) and through verify, whose verdicts must agree with each other
// and with the verdict the table expects.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_replace_site.h"
#include "packer_fixture.h"
#include "patch_set.h"
#include "patch_update.h"
#include "pe_resources.h"
#include "resource_section.h"
#include "setup_contents.h"

namespace {

// kNoVerdict is only ever returned by VerifyVerdict when verify's error output matches none of the
// three messages, so no table row expects it.
enum class Verdict { kUpdates, kDamaged, kUnknownBuild, kOtherBuild, kNoVerdict };

// The enum's value is used as an index, so these names must stay in the same order as the
// enumerators.
const char* NameOf(Verdict v) {
    const char* names[] = {"updates", "damaged", "unknown build", "other build", "no verdict"};
    return names[int(v)];
}

// Returns null when the image has no RT_RCDATA leaf of that name. EngineVerdict relies on this to
// choose between the patch path and the full path.
const std::vector<std::uint8_t>* Data(const ResourceTree& tree, const char* name) {
    const ResourceLeaf* leaf = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name(name));
    return leaf ? &leaf->data : nullptr;
}

// The image with one resource's bytes changed by `change`.
Bytes Changed(const Bytes& image, const char* name, const std::function<void(Bytes&)>& change) {
    // The image is parsed, one leaf is edited and the image is rebuilt with WithResources, so the
    // change reaches the image through the same resource writer the packer uses.
    const PeLayout pe = ReadPeLayout(image);
    ResourceTree tree = ReadResources(image, pe);
    const ResourceLeaf* leaf = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name(name));
    // The named resource must exist: leaf is not checked for null.
    Bytes data = leaf->data;
    change(data);
    tree.Put(ResourceKey::Id(kRtRcData), ResourceKey::Name(name), leaf->language, data);
    return WithResources(image, pe, tree);
}

// What SETUP.exe does for a player whose folder holds `installed`: the
// engine's update from the image's resources, as extract_win.cpp hands
// them over.
Verdict EngineVerdict(const Bytes& image, const Bytes& installed, const Bytes& fresh) {
    // Each call reads the resources from the image afresh. Any of the three resources may be
    // missing.
    const PeLayout pe = ReadPeLayout(image);
    const ResourceTree tree = ReadResources(image, pe);
    const Bytes* container = Data(tree, payload::kPayloadResource);
    const Bytes* record = Data(tree, payload::kChecksumResource);
    const Bytes* set = Data(tree, payload::kPatchSetResource);
    // Each call gets a new FakeSite whose only file is the target holding `installed`, so earlier
    // players' results never carry over.
    FakeSite site;
    site.files[FakeSite::kTarget] = installed;
    // When the image has no record resource, a default CarriedRecord is passed, the same as
    // carrying none.
    const CarriedRecord carried = record ? CarriedRecord{true, record->data(), record->size()} : CarriedRecord{};
    std::optional<TReadOnlyMemoryStream> source;
    // The source stream exists only when the image has the container. A patch-only image passes
    // null to UpdateFromPatchSet, and the full path assumes the container is present.
    if (container) source.emplace(container->data(), container->size());
    // The set is checked first, so an image with both a set and a container takes the patch path.
    // The table expects that path to update OTHER.EXE as well, which no patch was made for.
    try {
        if (set)
            UpdateFromPatchSet(set->data(), set->size(), source ? &*source : nullptr, carried, site);
        else
            ReplaceWithPayload(*source, carried, site);
    } catch (const EReadError&) {
        // Only these two exception types are turned into verdicts; any other exception leaves the
        // test and fails it.
        return Verdict::kDamaged;
    } catch (const EUnknownBuild&) {
        return Verdict::kUnknownBuild;
    }
    // An update that ran without throwing counts as a real update only if the target now equals
    // NEW.EXE byte for byte; any other result is "other build".
    return site.files.at(FakeSite::kTarget) == fresh ? Verdict::kUpdates : Verdict::kOtherBuild;
}

// Three builds share the same Program() prefix: NEW.EXE, OLD.EXE (a close variant that a patch can
// come from) and OTHER.EXE (made from a different text).
class PayloadVerdicts : public PackerCommandLine {
protected:
    void SetUp() override {
        PackerCommandLine::SetUp();
        fresh_ = test_inputs::Concat({Program(), test_inputs::Text(20000, 3)});
        old_ = fresh_;
        // Flips one byte every 1500 bytes in the last 19000, at offsets 0, 1500, ..., 18000 from
        // the start of that window. That is 13 bytes, all inside the 20000-byte text, so the
        // program part stays shared.
        for (std::size_t at = old_.size() - 19000; at < old_.size(); at += 1500) old_[at] ^= 0x5A;
        // A different seed and length make a build that OLD.EXE's patch does not fit.
        other_ = test_inputs::Concat({Program(), test_inputs::Text(15000, 7)});
        Write("NEW.EXE", fresh_);
        Write("OLD.EXE", old_);
        Write("OTHER.EXE", other_);
        Write("stub.exe", Stub());
    }

    // `extra` is added after the fixed arguments, for example --from OLD.EXE, or that plus --full
    // to carry the whole build as well.
    Bytes MakeSetup(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"setup", PathOf("NEW.EXE"), PathOf("made.exe"), "--stub", PathOf("stub.exe")};
        args.insert(args.end(), extra.begin(), extra.end());
        // If the command fails, the packer's error stream is shown.
        EXPECT_EQ(Run(args), 0) << err_.str();
        return Read("made.exe");
    }

    // SETUP.exe's verdict over the players it is made for (each named
    // file installed): the first that is not an update, else an update.
    Verdict SetupVerdict(const Bytes& image, const std::vector<std::string>& players) {
        // The if-with-initializer stops at the first player that does not update, so a later
        // player's verdict can hide behind an earlier one.
        for (const std::string& player : players)
            if (Verdict v = EngineVerdict(image, Read(player), fresh_); v != Verdict::kUpdates) return v;
        return Verdict::kUpdates;
    }

    // verify's verdict on the image as SETUP.exe, NEW.EXE given, with each
    // of `from` applied.
    Verdict VerifyVerdict(const Bytes& image, const std::vector<std::string>& from) {
        // verify reads the image from disk, so it is written under the name the error messages are
        // expected to carry.
        Write("SETUP.exe", image);
        std::vector<std::string> args = {"verify", PathOf("SETUP.exe"), PathOf("NEW.EXE")};
        // Each base becomes its own --from pair. An empty `from` runs verify with no base at all.
        for (const std::string& base : from) args.insert(args.end(), {"--from", PathOf(base)});
        const int status = Run(args);
        const std::string err = err_.str();
        // Exit 0 means update. Any other exit is classified by which known message fragment
        // appears in the error text.
        if (status == 0) return Verdict::kUpdates;
        if (err.find(": carries a damaged payload: ") != std::string::npos) return Verdict::kDamaged;
        if (err.find(": is not one of the builds ") != std::string::npos) return Verdict::kUnknownBuild;
        if (err.find(": carries another build than ") != std::string::npos) return Verdict::kOtherBuild;
        // An unknown failure text is a test failure by itself, besides the mismatch it causes
        // below.
        ADD_FAILURE() << "verify: " << err;
        return Verdict::kNoVerdict;
    }

    Bytes fresh_, old_, other_;
};

// Flipping the lowest bit changes exactly one byte, by one.
void FlipAt(Bytes& b, std::size_t at) { b[at] ^= 0x01; }

TEST_F(PayloadVerdicts, SetupExeAndVerifyAgreeOnEveryFile) {
    // Three images: full, patch only, and patch plus whole build. Each case below changes at most
    // one resource of one of them.
    const Bytes full = MakeSetup({});
    const Bytes patch = MakeSetup({"--from", PathOf("OLD.EXE")});
    const Bytes both = MakeSetup({"--from", PathOf("OLD.EXE"), "--full"});
    // `players` are the files SETUP.exe is run over. `from` are the bases verify is told about;
    // the two may differ.
    const std::vector<std::string> base = {"OLD.EXE"}, other = {"OTHER.EXE"}, everyone = {"OLD.EXE", "OTHER.EXE"};
    // The patch set's fields (patch_set.h): the new build's SHA-256 at 12,
    // the first base's entry at 48 (its patch offset at 48 + 36).
    const auto patchStart = [](const Bytes& set) { return std::size_t(LoadU32LE(set.data() + 48 + 36)); };
    // `image` is a reference to one of the three images above. Each case is rebuilt by Changed, so
    // no case sees another's edit.
    const struct {
        const char* what;
        const Bytes& image;
        const char* resource;  // nullptr: intact
        std::function<void(Bytes&)> change;
        std::vector<std::string> players, from;
        Verdict expected;
    } cases[] = {
        {"full, intact", full, nullptr, {}, other, {}, Verdict::kUpdates},
        {"full, record's CRC-32 changed", full, "EXESUM", [](Bytes& b) { FlipAt(b, 4); }, other, {}, Verdict::kDamaged},
        {"full, record's length changed", full, "EXESUM", [](Bytes& b) { FlipAt(b, 0); }, other, {}, Verdict::kDamaged},
        {"full, record of 7 bytes", full, "EXESUM", [](Bytes& b) { b.pop_back(); }, other, {}, Verdict::kDamaged},
        {"full, a token-stream byte changed",
         full,
         "EXE",
         [](Bytes& b) { FlipAt(b, b.size() / 2); },
         other,
         {},
         Verdict::kDamaged},
        {"full, token stream cut short",
         full,
         "EXE",
         [](Bytes& b) { b.resize(b.size() - 10); },
         other,
         {},
         Verdict::kDamaged},
        {"full, header claiming a negative token stream",
         full,
         "EXE",
         [](Bytes& b) { b[7] = 0x80; },
         other,
         {},
         Verdict::kDamaged},
        {"patch, intact", patch, nullptr, {}, base, base, Verdict::kUpdates},
        {"patch, another player's file", patch, nullptr, {}, other, other, Verdict::kUnknownBuild},
        {"patch, record's CRC-32 changed", patch, "EXESUM", [](Bytes& b) { FlipAt(b, 4); }, base, base,
         Verdict::kDamaged},
        {"patch, record's CRC-32 changed (verify without --from)",
         patch,
         "EXESUM",
         [](Bytes& b) { FlipAt(b, 4); },
         base,
         {},
         Verdict::kDamaged},
        {"patch, record's length changed", patch, "EXESUM", [](Bytes& b) { FlipAt(b, 0); }, base, base,
         Verdict::kDamaged},
        {"patch, record of 7 bytes", patch, "EXESUM", [](Bytes& b) { b.pop_back(); }, base, base, Verdict::kDamaged},
        {"patch, set's signature changed", patch, "EXEPATCH", [](Bytes& b) { FlipAt(b, 0); }, base, base,
         Verdict::kDamaged},
        {"patch, set's new-build SHA-256 changed", patch, "EXEPATCH", [](Bytes& b) { FlipAt(b, 12); }, base, base,
         Verdict::kDamaged},
        {"patch, a byte of the patch changed", patch, "EXEPATCH",
         [&](Bytes& b) { FlipAt(b, (patchStart(b) + b.size()) / 2); }, base, base, Verdict::kDamaged},
        {"patch, the patch's header changed", patch, "EXEPATCH", [&](Bytes& b) { FlipAt(b, patchStart(b) + 4); }, base,
         base, Verdict::kDamaged},
        {"patch and whole build, intact", both, nullptr, {}, everyone, base, Verdict::kUpdates},
        {"patch and whole build, another player's file given as --from",
         both,
         nullptr,
         {},
         everyone,
         everyone,
         Verdict::kUpdates},
        {"patch and whole build, a token-stream byte changed", both, "EXE", [](Bytes& b) { FlipAt(b, b.size() / 2); },
         everyone, base, Verdict::kDamaged},
        {"patch and whole build, record's CRC-32 changed", both, "EXESUM", [](Bytes& b) { FlipAt(b, 4); }, everyone,
         base, Verdict::kDamaged},
    };
    // SCOPED_TRACE makes every failure inside the loop name its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Intact cases use the made image unchanged. The others go through a parse, edit and
        // rebuild first.
        const Bytes image = c.resource ? Changed(c.image, c.resource, c.change) : c.image;
        const Verdict setup = SetupVerdict(image, c.players);
        const Verdict verify = VerifyVerdict(image, c.from);
        // SETUP.exe and verify are compared with each other first, and then with the expected
        // verdict, so a disagreement is reported even when one of them matches the table.
        EXPECT_EQ(setup, verify) << "SETUP.exe: " << NameOf(setup) << ", verify: " << NameOf(verify);
        EXPECT_EQ(setup, c.expected) << "SETUP.exe: " << NameOf(setup) << ", expected: " << NameOf(c.expected);
    }
}

}  // namespace
