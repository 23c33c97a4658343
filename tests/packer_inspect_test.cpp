// packer info, verify and unpack on SETUP.exe files made from stubs: what
// they report of the carried build, the signature and the kit version, and
// how they turn down damaged and foreign files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "digest_text.h"
#include "encoder.h"
#include "packer_fixture.h"
#include "payload_checksum.h"
#include "pe_resources.h"
#include "resource_section.h"

namespace {

using namespace test_inputs;

std::string Sha(const Bytes& b) { return HexDigest(Sha256Of(b.data(), b.size())); }

std::string Crc(const Bytes& b) {
    const auto record = MakeChecksumRecord(b.data(), b.size());
    char text[16];
    std::snprintf(text, sizeof text, "%08x", payload::ChecksumRecord::Read(record.data()).crc32);
    return text;
}

// The image with one resource's data replaced (same size, so the layout holds).
Bytes WithResource(const Bytes& image, const char* name, const Bytes& data) {
    const PeLayout pe = ReadPeLayout(image);
    ResourceTree tree = ReadResources(image, pe);
    const std::uint16_t language = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name(name))->language;
    tree.Put(ResourceKey::Id(kRtRcData), ResourceKey::Name(name), language, data);
    return WithResources(image, pe, tree);
}

class PackerInspect : public PackerCommandLine {
protected:
    // SETUP.exe carrying `game`, from a stub with the given extra resources.
    Bytes MakeSetup(const Bytes& game, bool pe32Plus = false, std::vector<ResourceLeaf> extra = {}) {
        Write("game.exe", game);
        Write("stub.exe", Stub(pe32Plus, std::move(extra)));
        EXPECT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0)
            << err_.str();
        return Read("SETUP.exe");
    }
};

TEST_F(PackerInspect, InfoDescribesASetupExe) {
    const Bytes game = Concat({Program(), Text(20000, 3)});
    const struct {
        const char* what;
        bool pe32Plus;
        std::vector<ResourceLeaf> extra;
        std::size_t certificate;
        std::string machine, kit, signedLine;
    } cases[] = {
        {"x86, no version", false, {}, 0, "x86", "unknown", "no"},
        {"x64 with a kit version",
         true,
         {VersionLeaf({{"FileVersion", "1.0"}, {"KitVersion", "2.0.0"}})},
         0,
         "x64",
         "2.0.0",
         "no"},
        {"version without KitVersion, signed",
         false,
         {VersionLeaf({{"FileVersion", "1.0"}})},
         1000,
         "x86",
         "unknown",
         "yes, Authenticode (1000 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = MakeSetup(game, c.pe32Plus, c.extra);
        if (c.certificate) image = WithCertificate(image, c.certificate);
        Write("SETUP.exe", image);
        ASSERT_EQ(Run({"info", PathOf("SETUP.exe")}), 0) << err_.str();
        const std::string info = out_.str();
        const auto container = ReadResources(image, ReadPeLayout(image))
                                   .Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"))
                                   ->data.size();
        for (const std::string& line : {
                 "SETUP.exe     " + PathOf("SETUP.exe") + " (" + c.machine + ", " + std::to_string(image.size()) +
                     " bytes)\n",
                 "build         " + std::to_string(game.size()) + " bytes\n",
                 "crc32         " + Crc(game) + " (matches its integrity record)\n",
                 "\nsha256 " + Sha(game) + "\n",
                 "container     " + std::to_string(container) + " bytes, ",
                 "signed        " + c.signedLine + "\n",
                 "kit version   " + c.kit + "\n",
             })
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;
    }
}

TEST_F(PackerInspect, VerifyTellsTheCarriedBuild) {
    const Bytes game = Concat({Program(), Text(5000, 4)});
    MakeSetup(game);
    EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("game.exe")}), 0) << err_.str();
    EXPECT_EQ(out_.str(), PathOf("SETUP.exe") + " carries exactly " + PathOf("game.exe") + " (" +
                              std::to_string(game.size()) + " bytes, sha256 " + Sha(game) + ")\n");

    // Another build: one byte changed, one byte more, one byte less.
    Bytes changed = game, longer = game, shorter = game;
    changed[game.size() / 2] ^= 1;
    longer.push_back(0);
    shorter.pop_back();
    for (const Bytes& other : {changed, longer, shorter}) {
        Write("other.exe", other);
        EXPECT_EQ(Run({"verify", PathOf("SETUP.exe"), PathOf("other.exe")}), 1);
        EXPECT_EQ(err_.str(), "packer: " + PathOf("SETUP.exe") + ": carries another build than " + PathOf("other.exe") +
                                  "\n  carried      " + std::to_string(game.size()) + " bytes  sha256 " + Sha(game) +
                                  "\n  given        " + std::to_string(other.size()) + " bytes  sha256 " + Sha(other) +
                                  "\n");
        EXPECT_EQ(out_.str(), "");
    }
}

TEST_F(PackerInspect, UnpackWritesTheCarriedBuild) {
    const Bytes game = Concat({Program(), RandomBytes(30000, 5)});
    MakeSetup(game);
    ASSERT_EQ(Run({"unpack", PathOf("SETUP.exe"), PathOf("back.exe")}), 0) << err_.str();
    EXPECT_TRUE(Read("back.exe") == game);
}

// Damaged and foreign files: info, verify and unpack fail with the reason
// and unpack writes nothing.
TEST_F(PackerInspect, DamagedAndForeignFilesAreTurnedDown) {
    const Bytes game = Concat({Program(), Text(8000, 6)});
    const Bytes image = MakeSetup(game);
    const Bytes record =
        ReadResources(image, ReadPeLayout(image)).Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXESUM"))->data;
    Bytes wrongRecord = record;
    wrongRecord[5] ^= 0x40;
    Write("wrong-record.exe", WithResource(image, "EXESUM", wrongRecord));
    const Bytes container = PackContainer(game.data(), game.size());
    Bytes broken = container;
    broken[16] = 0xFF, broken[17] = 0xFF, broken[18] = 0xFF;  // a far match before the start
    Write("broken-payload.exe", WithResource(image, "EXE", broken));
    Write("cut.exe", Bytes(image.begin(), image.begin() + std::ptrdiff_t(image.size() / 2)));
    Bytes overclaiming = container;
    payload::StoreLE32(overclaiming.data() + payload::kTokenStreamLengthAt, std::int32_t(container.size()));
    Write("overclaiming.ovk", overclaiming);
    Write("notes.txt", Text(500, 7));
    Write("empty.bin", {});
    Write("program.exe", Program());

    const std::string damagedRecord =
        "carries a damaged payload: the decoded build does not match its integrity record (EXESUM)";
    const std::string damagedStream = "carries a damaged payload: its token stream is malformed or cut short";
    const struct {
        std::string file, info, verify;
    } cases[] = {
        {"wrong-record.exe", damagedRecord, damagedRecord},
        {"broken-payload.exe", damagedStream, damagedStream},
        {"cut.exe", "is neither a container nor a SETUP.exe: a section's bytes lie outside the file",
         "is not a SETUP.exe: a section's bytes lie outside the file"},
        {"overclaiming.ovk",
         "is a damaged container: its header claims " + std::to_string(container.size()) +
             " token-stream bytes, the file holds " + std::to_string(container.size() - 16),
         "is not a SETUP.exe: it is a payload container"},
        {"notes.txt", "is neither a container nor a SETUP.exe", "is not a SETUP.exe: no MZ/PE headers"},
        {"empty.bin", "is neither a container nor a SETUP.exe", "is not a SETUP.exe: no MZ/PE headers"},
        {"program.exe",
         "is neither a container nor a SETUP.exe: it carries no payload resources (EXE and EXESUM, or EXEPATCH and "
         "EXESUM)",
         "is not a SETUP.exe: it carries no payload resources (EXE and EXESUM, or EXEPATCH and EXESUM)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string prefix = "packer: " + PathOf(c.file) + ": ";
        EXPECT_EQ(Run({"info", PathOf(c.file)}), 1);
        EXPECT_NE(err_.str().find(prefix + c.info + "\n"), std::string::npos) << err_.str();
        EXPECT_EQ(Run({"verify", PathOf(c.file), PathOf("game.exe")}), 1);
        EXPECT_EQ(err_.str().rfind(prefix + c.verify, 0), 0u) << err_.str();
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(Run({"unpack", PathOf(c.file), PathOf("out.bin")}), 1);
        EXPECT_EQ(err_.str().rfind(prefix + c.info, 0), 0u) << err_.str();
        EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
    }
}

}  // namespace
