// info and verify: what a SETUP.exe (or, by container_report.h, a
// container) holds, and whether a SETUP.exe carries exactly a given build. Files are taken for what their
// bytes say they are (file_kind.h), never for their names.
#include <algorithm>
#include <cstdio>

#include "banner_text.h"
#include "carried_build.h"
#include "command_context.h"
#include "container_report.h"
#include "encoder.h"
#include "file_kind.h"
#include "file_system.h"
#include "message_format.h"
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

// The SETUP.exe's contents; a file that is not one fails with `pattern`
// and the reason.
SetupContents SetupOf(const ByteVector& image, const char* pattern) {
    if (!HasPeHeaders(image)) {
        const bool container = FitAsContainer(image.data(), image.size(), image.size()) != ContainerFit::kNone;
        throw Exception(FormatText(pattern, {container ? m::kIsContainer : m::kNoPeHeaders}));
    }
    try {
        return ReadSetupContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatText(pattern, {e.Message()}));
    }
}

[[noreturn]] void Damaged(const char* why) { throw Exception(FormatText(m::kPayloadDamaged, {why})); }

// The lines every SETUP.exe's report ends with: its signature and kit version.
std::string SignedAndKit(const SetupContents& contents) {
    return (contents.signatureSize == 0 ? std::string(m::kInfoUnsigned)
                                        : FormatText(m::kInfoSigned, {std::to_string(contents.signatureSize)})) +
           FormatText(m::kInfoKit, {contents.kitVersion.empty() ? m::kUnknownKit : contents.kitVersion});
}

// A number after the word its template starts with ("base ", "banner "),
// padded to the labels' column.
std::string LabelNumber(std::size_t number, const std::string& word) {
    constexpr std::size_t kColumn = 14;
    std::string text = std::to_string(number);
    text.resize(std::max(text.size() + 1, kColumn - word.size()), ' ');
    return text;
}

// The banner lines the SETUP.exe shows: its own, one labelled line each,
// or the built-in ones (and why, when it carries lines it cannot show).
std::string BannerInfo(const SetupContents& contents) {
    if (!contents.hasBanner) return m::kInfoBannerBuiltIn;
    std::vector<std::string> lines;
    try {
        lines = CarriedBannerLines(contents.banner);
    } catch (const Exception& e) {
        return FormatText(m::kInfoBannerIgnored, {e.Message()});
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i].empty() ? FormatText(m::kInfoBannerEmptyLine, {std::to_string(i + 1)})
                                 : FormatText(m::kInfoBannerLine, {LabelNumber(i + 1, "banner "), lines[i]});
    return text;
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

void PatchSetupInfo(CommandContext& c, const std::string& in, const ByteVector& image, const SetupContents& contents) {
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    DigestStream discard;
    const BuildDigest build = PatchTarget(contents, set, discard);
    c.out << FormatText(m::kInfoSetup, {in, MachineName(contents.machine), std::to_string(image.size())})
          << FormatText(m::kInfoBuild, {std::to_string(build.size)})
          << FormatText(contents.hasContainer ? m::kInfoCrcChecked : m::kInfoCrcRecordOnly, {CrcText(build.crc32)})
          << FormatText(m::kInfoSha256, {build.sha256})
          << FormatText(m::kInfoPatches, {std::to_string(set.bases.size()), std::to_string(contents.patchSet.size())});
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        c.out << FormatText(m::kInfoBase, {LabelNumber(i + 1, "base "), std::to_string(set.bases[i].identity.size),
                                           HexOf(set.bases[i].identity)});
    if (contents.hasContainer)
        c.out << FormatText(m::kInfoCarried, {std::to_string(contents.container.size()),
                                              Percent(double(contents.container.size()), double(build.size))});
    else
        c.out << m::kInfoNoContainer;
    c.out << SignedAndKit(contents) << BannerInfo(contents);
}

[[noreturn]] void OtherBuild(const std::string& game, const BuildDigest& carried, const BuildDigest& given) {
    throw DetailedFailure(FormatText(m::kOtherBuild, {game}),
                          FormatText(m::kCarriedLine, {std::to_string(carried.size), carried.sha256}) +
                              FormatText(m::kGivenLine, {std::to_string(given.size), given.sha256}));
}

// verify of a patch SETUP.exe: the build its set and record name (and its
// whole build, when carried) is GAME.EXE; with `from`, the patch for that
// build rebuilds it.
void VerifyPatched(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from,
                   const SetupContents& contents, const ByteVector& expected) {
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
        const ByteVector old = ReadWholeFile(from, RequirePackableSize);
        const int index = BaseIndex(set, old);
        if (index < 0) throw Exception(FormatText(m::kNotABase, {setup}));
        c.file = setup;
        if (RebuildFromBase(set, contents, std::size_t(index), old) != expected) OtherBuild(game, target, given);
    }
    const std::string size = std::to_string(target.size);
    if (from.empty())
        c.out << FormatText(m::kVerified, {setup, game, size, target.sha256});
    else
        c.out << FormatText(m::kVerifiedFrom, {setup, game, size, target.sha256, from});
}

void SetupInfo(CommandContext& c, const std::string& in, const ByteVector& image) {
    const SetupContents contents = SetupOf(image, m::kNeitherBecause);
    if (contents.hasPatchSet) return PatchSetupInfo(c, in, image, contents);
    DigestStream discard;
    const BuildDigest build = DecodeCarried(contents, discard);
    c.out << FormatText(m::kInfoSetup, {in, MachineName(contents.machine), std::to_string(image.size())})
          << FormatText(m::kInfoBuild, {std::to_string(build.size)})
          << FormatText(m::kInfoCrcChecked, {CrcText(build.crc32)}) << FormatText(m::kInfoSha256, {build.sha256})
          << FormatText(m::kInfoCarried,
                        {std::to_string(contents.container.size()),
                         build.size ? Percent(double(contents.container.size()), double(build.size)) : "-"})
          << SignedAndKit(contents) << BannerInfo(contents);
}

}  // namespace

void Info(CommandContext& c, const std::string& in) {
    c.file = in;
    if (IdentifyFile(in).directory) throw Exception(m::kDirectory);
    InputFile input(in);
    ByteVector head(payload::kHeaderSize);
    head.resize(input.Read(head.data(), head.size()));
    input.Check();
    if (!MayBeProgram(head)) {
        const std::uint64_t size = input.Regular() ? input.Size() : ReadToEnd(input, RequirePackableSize, head).size();
        return ContainerInfo(c, in, head, size);
    }
    const ByteVector image = ReadToEnd(input, RequirePackableSize, head);
    // A container whose signature happens to be the DOS header's.
    if (!HasPeHeaders(image) && FitAsContainer(image.data(), image.size(), image.size()) == ContainerFit::kContainer)
        return ContainerInfo(c, in, head, image.size());
    SetupInfo(c, in, image);
}

void Verify(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from) {
    c.file = setup;
    if (IdentifyFile(setup).directory) throw Exception(m::kDirectory);
    const SetupContents contents = SetupOf(ReadWholeFile(setup, RequirePackableSize), m::kNotSetup);
    if (!from.empty() && !contents.hasPatchSet) throw Exception(m::kFromNeedsPatches);
    c.file = game;
    if (IdentifyFile(game).directory) throw Exception(m::kDirectory);
    const ByteVector expected = ReadWholeFile(game, RequirePackableSize);
    c.file = setup;
    if (contents.hasPatchSet) return VerifyPatched(c, setup, game, from, contents, expected);
    DigestStream compare(nullptr, &expected);
    const BuildDigest carried = DecodeCarried(contents, compare);
    if (!compare.SameAsExpected()) OtherBuild(game, carried, DigestOf(expected));
    c.out << FormatText(m::kVerified, {setup, game, std::to_string(carried.size), carried.sha256});
}
