// info and verify: what a container or SETUP.exe holds, and whether a
// SETUP.exe carries exactly a given build. Files are taken for what their
// bytes say they are (file_kind.h), never for their names.
#include <algorithm>
#include <cstdio>

#include "banner_text.h"
#include "carried_build.h"
#include "command_context.h"
#include "file_kind.h"
#include "file_system.h"
#include "messages.h"
#include "patch_payload.h"
#include "payload_checksum.h"
#include "payload_format.h"
#include "setup_contents.h"

namespace {

namespace m = packer_msg;

std::string Percent(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * part / whole);
    return text;
}

std::string Printable(std::uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

// The header of a container of `size` bytes; a header that claims more
// than the file holds makes it damaged.
void ContainerInfo(CommandContext& c, const std::string& in, const Bytes& head, std::uint64_t size) {
    const payload::Header header = payload::Header::Read(head.data());
    const std::int64_t n = header.tokenStreamLength, l = header.decodedLength;
    c.out << m::kLabelContainer << in << '\n'
          << m::kLabelSignature << Printable(header.signature[0]) << Printable(header.signature[1]) << '\n'
          << m::kLabelTokens << n << m::kBytes << '\n'
          << m::kLabelDecoded << l << m::kBytes << '\n'
          << m::kLabelFile << size << m::kBytes << '\n';
    if (l > 0) c.out << m::kLabelRatio << Percent(double(n) + payload::kHeaderSize, double(l)) << m::kRatioNote << '\n';
    if (std::uint64_t(n) > size - payload::kHeaderSize)
        throw Exception(FormatMessage1(FormatMessage1(m::kContainerShort, std::to_string(n)).c_str(),
                                       std::to_string(size - payload::kHeaderSize)));
}

// The SETUP.exe's contents; a file that is not one fails with `pattern`
// and the reason.
SetupContents SetupOf(const Bytes& image, const char* pattern) {
    if (!HasPeHeaders(image)) {
        const bool container = HasContainerHeader(image.data(), image.size());
        throw Exception(FormatMessage1(pattern, container ? m::kIsContainer : m::kNoPeHeaders));
    }
    try {
        return ReadSetupContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(pattern, e.Message()));
    }
}

[[noreturn]] void Damaged(const char* why) { throw Exception(FormatMessage1(m::kPayloadDamaged, why)); }

std::string Signature(const SetupContents& contents) {
    if (contents.signatureSize == 0) return m::kUnsigned;
    return FormatMessage1(m::kAuthenticode, std::to_string(contents.signatureSize));
}

// A label padded to the column of the others.
std::string Label(std::string label) {
    label.resize(std::max(label.size() + 1, std::string(m::kLabelBuild).size()), ' ');
    return label;
}

// The banner lines the SETUP.exe shows: its own, one labelled line each,
// or the built-in ones (and why, when it carries lines it cannot show).
void BannerInfo(CommandContext& c, const SetupContents& contents) {
    if (!contents.hasBanner) {
        c.out << m::kLabelBanner << m::kBannerBuiltIn << '\n';
        return;
    }
    std::vector<std::string> lines;
    try {
        lines = CarriedBannerLines(contents.banner);
    } catch (const Exception& e) {
        c.out << m::kLabelBanner << FormatMessage1(m::kBannerIgnored, e.Message()) << '\n';
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string label = m::kBannerPrefix + std::to_string(i + 1);
        c.out << (lines[i].empty() ? label : Label(label) + lines[i]) << '\n';
    }
}

// The new build a patch SETUP.exe makes, by its set and integrity record;
// when the whole build is carried too, it is decoded and must be that build.
BuildDigest PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded) {
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    const BuildDigest target{set.target.size, record.crc32, HexOf(set.target)};
    if (!contents.hasContainer) return target;
    const BuildDigest carried = DecodeCarried(contents, decoded);
    if (carried.size != target.size || carried.sha256 != target.sha256) Damaged(m::kPatchWrongBuild);
    return target;
}

void PatchSetupInfo(CommandContext& c, const std::string& in, const Bytes& image, const SetupContents& contents) {
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    DigestStream discard;
    const BuildDigest build = PatchTarget(contents, set, discard);
    c.out << m::kLabelSetup << in << " (" << MachineName(contents.machine) << ", " << image.size() << m::kBytes << ")\n"
          << m::kLabelBuild << build.size << m::kBytes << '\n'
          << m::kLabelCrc << CrcText(build.crc32) << (contents.hasContainer ? m::kRecordChecked : m::kRecordOnly)
          << '\n'
          << m::kSha256Prefix << build.sha256 << '\n'
          << m::kLabelPatches << set.bases.size() << m::kBuildsPatchData << contents.patchSet.size() << m::kBytes
          << '\n';
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        c.out << Label(m::kBasePrefix + std::to_string(i + 1)) << set.bases[i].identity.size << m::kBytes << "  "
              << m::kSha256Prefix << HexOf(set.bases[i].identity) << '\n';
    c.out << m::kLabelContainer;
    if (contents.hasContainer)
        c.out << contents.container.size() << m::kBytes << ", "
              << Percent(double(contents.container.size()), double(build.size)) << m::kRatioNote << '\n';
    else
        c.out << m::kNoContainer << '\n';
    c.out << m::kLabelSigned << Signature(contents) << '\n'
          << m::kLabelKit << (contents.kitVersion.empty() ? m::kUnknownKit : contents.kitVersion) << '\n';
    BannerInfo(c, contents);
}

[[noreturn]] void OtherBuild(const std::string& game, const BuildDigest& carried, const BuildDigest& given) {
    throw DetailedFailure(FormatMessage1(m::kOtherBuild, game),
                          m::kCarriedLine + std::to_string(carried.size) + m::kBytes + "  " + m::kSha256Prefix +
                              carried.sha256 + "\n" + m::kGivenLine + std::to_string(given.size) + m::kBytes + "  " +
                              m::kSha256Prefix + given.sha256 + "\n");
}

// verify of a patch SETUP.exe: the build its set and record name (and its
// whole build, when carried) is GAME.EXE; with `from`, the patch for that
// build rebuilds it.
void VerifyPatched(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from,
                   const SetupContents& contents, const Bytes& expected) {
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    DigestStream compare(nullptr, &expected);
    const BuildDigest target = PatchTarget(contents, set, compare);
    const BuildDigest given = DigestOf(expected);
    if (given.size != target.size || given.sha256 != target.sha256 || given.crc32 != target.crc32 ||
        (contents.hasContainer && !compare.SameAsExpected()))
        OtherBuild(game, target, given);
    if (!from.empty()) {
        c.file = from;
        if (IdentifyFile(from).directory) throw Exception(m::kDirectory);
        const Bytes old = ReadWholeFile(from);
        const int index = BaseIndex(set, old);
        if (index < 0) throw Exception(FormatMessage1(m::kNotABase, setup));
        c.file = setup;
        if (RebuildFromBase(set, contents, std::size_t(index), old) != expected) OtherBuild(game, target, given);
    }
    c.out << FormatMessage1(m::kVerified, setup) << game << " (" << target.size << m::kBytes << ", " << m::kSha256Prefix
          << target.sha256 << ")";
    if (!from.empty()) c.out << FormatMessage1(m::kVerifiedFrom, from);
    c.out << '\n';
}

void SetupInfo(CommandContext& c, const std::string& in, const Bytes& image) {
    const SetupContents contents = SetupOf(image, m::kNeitherBecause);
    if (contents.hasPatchSet) return PatchSetupInfo(c, in, image, contents);
    DigestStream discard;
    const BuildDigest build = DecodeCarried(contents, discard);
    c.out << m::kLabelSetup << in << " (" << MachineName(contents.machine) << ", " << image.size() << m::kBytes << ")\n"
          << m::kLabelBuild << build.size << m::kBytes << '\n'
          << m::kLabelCrc << CrcText(build.crc32) << m::kRecordChecked << '\n'
          << m::kSha256Prefix << build.sha256 << '\n'
          << m::kLabelContainer << contents.container.size() << m::kBytes << ", "
          << (build.size ? Percent(double(contents.container.size()), double(build.size)) : std::string("-"))
          << m::kRatioNote << '\n'
          << m::kLabelSigned << Signature(contents) << '\n'
          << m::kLabelKit << (contents.kitVersion.empty() ? m::kUnknownKit : contents.kitVersion) << '\n';
    BannerInfo(c, contents);
}

}  // namespace

void Info(CommandContext& c, const std::string& in) {
    c.file = in;
    if (IdentifyFile(in).directory) throw Exception(m::kDirectory);
    InputFile input(in);
    Bytes head(payload::kHeaderSize);
    head.resize(input.Read(head.data(), head.size()));
    input.Check();
    if (HasContainerHeader(head.data(), head.size())) {
        const std::uint64_t size = input.Regular() ? input.Size() : ReadToEnd(input, head).size();
        return ContainerInfo(c, in, head, size);
    }
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z') throw Exception(m::kNeither);
    SetupInfo(c, in, ReadToEnd(input, std::move(head)));
}

void Verify(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from) {
    c.file = setup;
    if (IdentifyFile(setup).directory) throw Exception(m::kDirectory);
    const SetupContents contents = SetupOf(ReadWholeFile(setup), m::kNotSetup);
    if (!from.empty() && !contents.hasPatchSet) throw Exception(m::kFromNeedsPatches);
    c.file = game;
    if (IdentifyFile(game).directory) throw Exception(m::kDirectory);
    const Bytes expected = ReadWholeFile(game);
    c.file = setup;
    if (contents.hasPatchSet) return VerifyPatched(c, setup, game, from, contents, expected);
    DigestStream compare(nullptr, &expected);
    const BuildDigest carried = DecodeCarried(contents, compare);
    if (!compare.SameAsExpected()) OtherBuild(game, carried, DigestOf(expected));
    c.out << FormatMessage1(m::kVerified, setup) << game << " (" << carried.size << m::kBytes << ", "
          << m::kSha256Prefix << carried.sha256 << ")\n";
}
