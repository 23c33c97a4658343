// packer info, verify and unpack on SETUP.exe files made from stubs: what
// they report of the carried build, the signature (what cannot be checked
// before its cryptography) and the kit version, stubs and containers, and how they turn
// down damaged and foreign files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "digest_text.h"
#include "encoder.h"
#include "message_format.h"
#include "packer_fixture.h"
#include "payload_checksum.h"
#include "pe_resources.h"
#include "resource_section.h"

namespace {

using namespace test_inputs;

// Lowercase hex text of the SHA-256 of `b`, the form the packer prints after "sha256".
std::string Sha(const Bytes& b) { return packer::HexDigest(publish::Sha256Of(b.data(), b.size())); }

// The CRC-32 as info prints it. It builds the same integrity record the packer stores for `b` and
// reads its crc32 field back, so no CRC is computed here.
std::string Crc(const Bytes& b) {
    const auto record = MakeChecksumRecord(b.data(), b.size());
    char text[16];
    // "%08x" pads to eight lowercase hex digits, e.g. 0x1a2b becomes "00001a2b"; the 16-byte
    // buffer holds those eight and the terminating NUL.
    std::snprintf(text, sizeof text, "%08x", payload::ChecksumRecord::Read(record.data()).crc32);
    return text;
}

// The image with one resource's data replaced (same size, so the layout holds).
Bytes WithResource(const Bytes& image, const char* name, const Bytes& data) {
    const PeLayout pe = ReadPeLayout(image);
    ResourceTree tree = ReadResources(image, pe);
    // The replaced leaf keeps the language it had. Find's result is dereferenced unchecked, so
    // `name` must be a kRtRcData resource the image already carries.
    const std::uint16_t language = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name(name))->language;
    tree.Put(ResourceKey::Id(kRtRcData), ResourceKey::Name(name), language, data);
    return WithResources(image, pe, tree);
}

// Each SETUP.exe is built through the packer's own setup command, so these checks read back
// exactly what that command writes.
class PackerInspect : public PackerCommandLine {
protected:
    // SETUP.exe carrying `game`, from a stub with the given extra resources.
    Bytes MakeSetup(const Bytes& game, bool pe32Plus = false, std::vector<ResourceLeaf> extra = {}) {
        // game.exe and stub.exe stay in the folder after the call; verify runs later name game.exe
        // as the build to compare with.
        Write("game.exe", game);
        Write("stub.exe", Stub(pe32Plus, std::move(extra)));
        // A failed setup is reported with its error text but does not stop the test; the bytes
        // returned are then whatever SETUP.exe holds.
        EXPECT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0)
            << err_.str();
        return Read("SETUP.exe");
    }
};

TEST_F(PackerInspect, InfoDescribesASetupExe) {
    // Program() comes first so the build begins as a Windows program; the text after it gives it
    // size.
    const Bytes game = Concat({Program(), Text(20000, 3)});
    const struct {
        const char* what;
        bool pe32Plus;
        std::vector<ResourceLeaf> extra;
        // The size of a certificate table added after the image is built, 0 for none; the third
        // case's 1000 bytes are no PKCS#7 signature, which info reports as malformed.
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
        {"version without KitVersion, a certificate table that is no signature",
         false,
         {VersionLeaf({{"FileVersion", "1.0"}})},
         1000,
         "x86",
         "unknown",
         "yes (Authenticode), but the signature is malformed: its certificate is not a PKCS#7 signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = MakeSetup(game, c.pe32Plus, c.extra);
        // MakeSetup already wrote SETUP.exe, so it is written again here for info to read the
        // image with the table.
        if (c.certificate) image = WithCertificate(image, c.certificate);
        Write("SETUP.exe", image);
        ASSERT_EQ(Run({"info", PathOf("SETUP.exe")}), 0) << err_.str();
        const std::string info = out_.str();
        // The container's size comes from the EXE resource of the very image info reads, so the
        // expected line does not depend on how well the encoder compresses.
        const auto container = ReadResources(image, ReadPeLayout(image))
                                   .Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"))
                                   ->data.size();
        // Each line is searched for rather than the whole output compared, so other lines and
        // their order stay free; the container line stops at ", ", leaving what info prints after
        // the size unchecked.
        for (const std::string& line : {
                 "SETUP.exe     " + PathOf("SETUP.exe") + " (" + c.machine + ", " + packer::Grouped(image.size()) +
                     " bytes)\n",
                 "build         " + packer::Grouped(game.size()) + " bytes\n",
                 "crc32         " + Crc(game) + " (matches its integrity record)\n",
                 "\nsha256 " + Sha(game) + "\n",
                 "container     " + packer::Grouped(container) + " bytes, ",
                 "signed        " + c.signedLine + "\n",
                 "kit version   " + c.kit + "\n",
             })
            EXPECT_NE(info.find(line), std::string::npos) << line << "\nin\n" << info;
    }
}

// A SETUP.exe and a container alike.
TEST_F(PackerInspect, VerifyTellsTheCarriedBuild) {
    // The SETUP.exe made from game.exe and a bare container packed from the same bytes; both
    // carriers must give the same answers.
    const Bytes game = Concat({Program(), Text(5000, 4)});
    MakeSetup(game);
    Write("game.ovk", PackContainer(game.data(), game.size()));
    // Another build: one byte changed, one byte more, one byte less.
    Bytes changed = game, longer = game, shorter = game;
    // Flipping the lowest bit of the middle byte keeps the size, so only the digest tells it
    // apart; `longer` and `shorter` differ in size as well.
    changed[game.size() / 2] ^= 1;
    longer.push_back(0);
    shorter.pop_back();
    for (const char* carrier : {"SETUP.exe", "game.ovk"}) {
        SCOPED_TRACE(carrier);
        // Run clears out_ and err_ before each call, so each expectation sees only that run's
        // text.
        EXPECT_EQ(Run({"verify", PathOf(carrier), PathOf("game.exe")}), 0) << err_.str();
        EXPECT_EQ(out_.str(), PathOf(carrier) + " carries exactly " + PathOf("game.exe") + " (" +
                                  packer::Grouped(game.size()) + " bytes, sha256 " + Sha(game) + ")\n");
        for (const Bytes& other : {changed, longer, shorter}) {
            Write("other.exe", other);
            // A mismatch exits 1 with both sizes and digests on err_ and nothing on out_.
            EXPECT_EQ(Run({"verify", PathOf(carrier), PathOf("other.exe")}), 1);
            EXPECT_EQ(err_.str(), "packer: " + PathOf(carrier) + ": carries another build than " + PathOf("other.exe") +
                                      "\n  carried      " + packer::Grouped(game.size()) + " bytes  sha256 " +
                                      Sha(game) + "\n  given        " + packer::Grouped(other.size()) +
                                      " bytes  sha256 " + Sha(other) + "\n");
            EXPECT_EQ(out_.str(), "");
        }
    }
    // A bare container carries no patches, so --from is turned down even though game.exe is the
    // build it carries.
    EXPECT_EQ(Run({"verify", PathOf("game.ovk"), PathOf("game.exe"), "--from", PathOf("other.exe")}), 1);
    EXPECT_EQ(err_.str(),
              "packer: " + PathOf("game.ovk") + ": carries the whole build and no patches; --from does not apply\n");
}

// A SETUP stub: what it is and which kit it comes from, and no payload.
TEST_F(PackerInspect, InfoDescribesAStub) {
    // pe32Plus makes it x64; the KitVersion string gives the kit version line.
    Write("stub.exe", Stub(true, {VersionLeaf({{"KitVersion", "2.1.0"}})}));
    ASSERT_EQ(Run({"info", PathOf("stub.exe")}), 0) << err_.str();
    // Whole output compared: a stub's report is exactly these four lines.
    EXPECT_EQ(out_.str(), "SETUP stub    " + PathOf("stub.exe") + " (x64, " + packer::Grouped(Read("stub.exe").size()) +
                              " bytes)\n"
                              "payload       none: packer setup makes a SETUP.exe from it\n"
                              "signed        no\n"
                              "kit version   2.1.0\n");
}

TEST_F(PackerInspect, UnpackWritesTheCarriedBuild) {
    // Random bytes after the program give the round trip data with few repeats for the encoder to
    // match.
    const Bytes game = Concat({Program(), RandomBytes(30000, 5)});
    MakeSetup(game);
    ASSERT_EQ(Run({"unpack", PathOf("SETUP.exe"), PathOf("back.exe")}), 0) << err_.str();
    EXPECT_TRUE(Read("back.exe") == game);
}

// A DER value: the identifier, the length (long form past 127 bytes) and the contents.
Bytes Der(std::uint8_t tag, const Bytes& contents) {
    // Worked example: 5 bytes of contents give tag, 0x05, contents; 300 bytes give tag, 0x82,
    // 0x01, 0x2C and the 300 bytes, 304 in all. Only two length bytes are written after 0x82.
    Bytes out = {tag};
    if (contents.size() < 128) {
        out.push_back(std::uint8_t(contents.size()));
    } else {
        out.insert(out.end(), {0x82, std::uint8_t(contents.size() >> 8), std::uint8_t(contents.size())});
    }
    return Concat({out, contents});
}

// The signer's signature algorithm of Signature(): plain RSA.
const Bytes kRsa = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// An Authenticode signature in the shape signers write: ContentInfo(signedData,
// SignedData(version, digestAlgorithms, ContentInfo(SpcIndirectData,
// SpcIndirectDataContent(data, DigestInfo(algorithm, digest))), the
// certificates, SignerInfo(version, issuer, SHA-256, [messageDigest of the
// content, when given], the signature algorithm, the signature))). Its
// signature is no one's: these check the structure and the algorithms;
// real signatures are packer_signature_test's.
Bytes Signature(const Bytes& contentType, const Bytes& digestOid, const Bytes& digest,
                const std::optional<Bytes>& signedDigest = std::nullopt, const Bytes& certificates = {},
                const Bytes& signatureOid = kRsa) {
    const Bytes indirectData = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
    const Bytes sha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    const Bytes messageDigest = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};
    const Bytes digestInfo =
        Der(0x30, Concat({Der(0x30, Concat({Der(0x06, digestOid), Der(0x05, {})})), Der(0x04, digest)}));
    const Bytes contentValue =
        Concat({Der(0x30, Der(0x06, {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0F})), digestInfo});
    const Bytes attributes =
        signedDigest ? Der(0xA0, Der(0x30, Concat({Der(0x06, messageDigest), Der(0x31, Der(0x04, *signedDigest))})))
                     : Bytes{};
    // The signer: INTEGER 1, a SEQUENCE of an empty name and serial 7, the SHA-256 algorithm, the
    // optional attributes, the signature algorithm, and 64 bytes of 0x11 as the signature value.
    const Bytes signer = Der(
        0x30, Concat({Der(0x02, {1}), Der(0x30, Concat({Der(0x30, {}), Der(0x02, {7})})), Der(0x30, Der(0x06, sha256)),
                      attributes, Der(0x30, Der(0x06, signatureOid)), Der(0x04, Bytes(64, 0x11))}));
    // The digestAlgorithms SET is left empty, and the certificates are wrapped in [0] even when
    // none are given.
    const Bytes signedData =
        Der(0x30, Concat({Der(0x02, {1}), Der(0x31, {}),
                          Der(0x30, Concat({Der(0x06, indirectData), Der(0xA0, Der(0x30, contentValue))})),
                          Der(0xA0, certificates), Der(0x31, signer)}));
    return Der(0x30, Concat({Der(0x06, contentType), Der(0xA0, signedData)}));
}

// The image with `der` as its one WIN_CERTIFICATE (revision 2, PKCS#7), as
// a certificate table after its last byte, padded to eight bytes.
Bytes WithSignature(const Bytes& image, const Bytes& der) {
    // The entry's header holds the length of header plus `der` before padding, then the revision,
    // then the type. Worked example: a 301-byte `der` gives a length of 309 and an entry padded to
    // 312.
    Bytes entry(8);
    StoreLE32(entry, 0, std::uint32_t(8 + der.size()));
    StoreLE16(entry, 4, 0x0200);
    StoreLE16(entry, 6, 0x0002);
    entry = Concat({entry, der});
    entry.resize((entry.size() + 7) / 8 * 8, 0);
    // WithCertificate supplies a table of entry.size() bytes; the entry is copied over the image's
    // last entry.size() bytes, where the table is expected to lie.
    Bytes signedImage = WithCertificate(image, entry.size());
    std::copy(entry.begin(), entry.end(), signedImage.end() - std::ptrdiff_t(entry.size()));
    return signedImage;
}

// What info says of a signature before its cryptography: an algorithm it
// cannot check is named, a signature that is not well-formed is malformed,
// and a signer whose certificate the file does not carry does not verify.
TEST_F(PackerInspect, InfoTellsSignaturesItCannotCheck) {
    const Bytes image = MakeSetup(Concat({Program(), Text(3000, 9)}));
    const Bytes signedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    const Bytes sha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    const Bytes md5 = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
    const Bytes ecdsaWithSha256 = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02};
    // A well-formed structure with a 32-byte zero digest and no certificates, so info gets as far
    // as looking for the signer's certificate.
    const Bytes proper = Signature(signedData, sha256, Bytes(32));
    Bytes indefinite = proper;
    // Byte 1 is the outer SEQUENCE's first length byte; 0x80 there is BER's indefinite-length
    // form, which DER does not allow.
    indefinite[1] = 0x80;
    // A certificate whose OCTET STRING claims one byte more than it holds.
    Bytes badCertificate = Der(0x30, Der(0x04, Bytes(300, 0x55)));
    // The outer header is 0x30 0x82 0x01 0x30 (304 bytes inside), then the inner tag 0x04, so byte
    // 5 is the inner OCTET STRING's first length byte and no longer fits its 300 bytes.
    badCertificate[5] = 0x2D;
    const std::string malformed = "yes (Authenticode), but the signature is malformed: ";
    const struct {
        const char* what;
        Bytes der;
        std::string line;
    } cases[] = {
        {"no certificate", proper,
         "yes (Authenticode), but the signature does not verify: the signer's certificate is not in the file"},
        {"an MD5 image digest", Signature(signedData, md5, Bytes(16)),
         "yes (Authenticode), cannot check: digest algorithm MD5"},
        {"a digest algorithm without a name", Signature(signedData, {0x2A, 0x03, 0x04, 0x81, 0x00}, Bytes(32)),
         "yes (Authenticode), cannot check: digest algorithm 1.2.3.4.128"},
        {"an ECDSA signer", Signature(signedData, sha256, Bytes(32), std::nullopt, {}, ecdsaWithSha256),
         "yes (Authenticode), cannot check: signature algorithm 1.2.840.10045.4.3.2"},
        {"not SignedData", Signature({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01}, sha256, Bytes(32)),
         malformed + "its signature is not PKCS#7 SignedData"},
        {"BER's indefinite length", indefinite, malformed + "its signature is not DER as Authenticode writes it"},
        {"cut short", Bytes(proper.begin(), proper.begin() + 40),
         malformed + "its signature is not DER as Authenticode writes it"},
        {"a length inside a certificate changed",
         Signature(signedData, sha256, Bytes(32), std::nullopt, badCertificate),
         malformed + "its signature is not DER as Authenticode writes it"},
    };
    // Every case reuses the same image and changes only its certificate table; info still exits 0,
    // because a signature it cannot accept is reported, not refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("signed.exe", WithSignature(image, c.der));
        ASSERT_EQ(Run({"info", PathOf("signed.exe")}), 0) << err_.str();
        // The newlines on both sides pin the whole "signed" line, not just a prefix of it.
        EXPECT_NE(out_.str().find("\nsigned        " + c.line + "\n"), std::string::npos) << out_.str();
    }
}

// Damaged and foreign files: info, verify and unpack fail with the reason
// and unpack writes nothing.
TEST_F(PackerInspect, DamagedAndForeignFilesAreTurnedDown) {
    const Bytes game = Concat({Program(), Text(8000, 6)});
    const Bytes image = MakeSetup(game);
    // The EXESUM record as setup stored it; dereferenced unchecked, so the SETUP.exe must carry
    // one.
    const Bytes record =
        ReadResources(image, ReadPeLayout(image)).Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXESUM"))->data;
    Bytes wrongRecord = record;
    // A bit flipped inside the record, so the decoded build no longer matches it while the payload
    // itself stays intact.
    wrongRecord[5] ^= 0x40;
    Write("wrong-record.exe", WithResource(image, "EXESUM", wrongRecord));
    const Bytes container = PackContainer(game.data(), game.size());
    Bytes broken = container;
    // The first 16 bytes are the header (the overclaiming case expects container.size() - 16
    // token-stream bytes), so these three bytes are the token stream's first.
    broken[16] = 0xFF, broken[17] = 0xFF, broken[18] = 0xFF;  // a far match before the start
    Write("broken-payload.exe", WithResource(image, "EXE", broken));
    // The first half of the image, so its sections point past the end of the file.
    Write("cut.exe", Bytes(image.begin(), image.begin() + std::ptrdiff_t(image.size() / 2)));
    Bytes overclaiming = container;
    // The header's stream length is set to the whole container's size, 16 bytes more than the file
    // holds after its header.
    payload::StoreLE32(overclaiming.data() + payload::kTokenStreamLengthAt, std::int32_t(container.size()));
    Write("overclaiming.ovk", overclaiming);
    Write("notes.txt", Text(500, 7));
    Write("empty.bin", {});
    Write("program.exe", Program());

    Bytes mzText = Text(500, 8);
    // The MZ mark at the start with text after it, so the file is not a Windows program despite
    // its first two bytes.
    mzText[0] = 'M', mzText[1] = 'Z';
    Write("mz.txt", mzText);
    const std::string damagedRecord =
        "carries a damaged payload: the decoded build does not match its integrity record (EXESUM)";
    const std::string damagedStream = "carries a damaged payload: its token stream is malformed or cut short";
    // The three commands say the same of each.
    const struct {
        std::string file, cause;
    } cases[] = {
        {"wrong-record.exe", damagedRecord},
        {"broken-payload.exe", damagedStream},
        {"cut.exe", "is neither a container nor a SETUP.exe: a section's bytes lie outside the file"},
        {"overclaiming.ovk", "is a damaged container: its header claims " + std::to_string(container.size()) +
                                 " token-stream bytes, the file holds " + std::to_string(container.size() - 16)},
        {"notes.txt", "is neither a container nor a SETUP.exe"},
        {"mz.txt", "is neither a container nor a SETUP.exe"},
        {"empty.bin", "is neither a container nor a SETUP.exe"},
        {"program.exe", "is a Windows program, not a SETUP.exe or a container"},
    };
    // info may write more to err_, so its line is only searched for; verify and unpack must write
    // exactly that one line. out.bin is never removed between cases, so one written by any case
    // fails every later check too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string line = "packer: " + PathOf(c.file) + ": " + c.cause + "\n";
        EXPECT_EQ(Run({"info", PathOf(c.file)}), 1);
        EXPECT_NE(err_.str().find(line), std::string::npos) << err_.str();
        EXPECT_EQ(Run({"verify", PathOf(c.file), PathOf("game.exe")}), 1);
        EXPECT_EQ(err_.str(), line);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(Run({"unpack", PathOf(c.file), PathOf("out.bin")}), 1);
        EXPECT_EQ(err_.str(), line);
        EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
    }
}

}  // namespace
