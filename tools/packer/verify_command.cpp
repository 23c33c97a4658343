// verify: whether a SETUP.exe (or a container) carries exactly a given
// build. A patch SETUP.exe names its new build by its patch set and
// integrity record; each of its patches is checked against the SHA-256 the
// set records of it, and the one for --from OLD is applied.
#include "carried_build.h"
#include "command_context.h"
#include "container_report.h"
#include "encoder.h"
#include "file_kind.h"
#include "file_system.h"
#include "message_format.h"
#include "messages.h"
#include "patch_payload.h"
#include "payload_fault.h"
#include "payload_format.h"
#include "setup_file.h"

namespace {

namespace m = packer_msg;

[[noreturn]] void OtherBuild(const std::string& game, const BuildDigest& carried, const BuildDigest& given) {
    throw DetailedFailure(FormatText(m::kOtherBuild, {game}),
                          FormatText(m::kCarriedLine, {Grouped(carried.size), carried.sha256}) +
                              FormatText(m::kGivenLine, {Grouped(given.size), given.sha256}));
}

std::string Verified(const std::string& setup, const std::string& game, const BuildDigest& build) {
    return FormatText(m::kVerified, {setup, game, Grouped(build.size), build.sha256});
}

// A patch SETUP.exe: first what the file holds without any base (the set,
// its patches' digests, the record, and the whole build when carried);
// then, with `from`, the patch for that build is applied, as SETUP.exe
// applies it for a player holding it, and must rebuild GAME.EXE; then the
// build the set and record name must be GAME.EXE. A GAME.EXE that is the
// set's new build by size and SHA-256 but not by the record's CRC-32 shows
// the record damaged, as SETUP.exe finds it. One line per base says what
// was done with its patch.
void VerifyPatched(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from,
                   const SetupContents& contents, const ByteVector& expected) {
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    DigestStream compare(nullptr, &expected);
    const BuildDigest target = PatchTarget(contents, set, compare);
    const BuildDigest given = DigestOf(expected);
    int applied = -1;
    if (!from.empty()) {
        c.file = from;
        if (IdentifyFile(from).directory) throw Exception(m::kDirectory);
        const ByteVector old = ReadWholeFile(from, RequirePackableSize);
        applied = BaseIndex(set, old);
        if (applied < 0) throw Exception(FormatText(m::kNotABase, {setup}));
        c.file = setup;
        const ByteVector rebuilt = RebuildFromBase(set, contents, std::size_t(applied), old);
        if (rebuilt != expected) OtherBuild(game, DigestOf(rebuilt), given);
    }
    if (given.size != target.size || given.sha256 != target.sha256 ||
        (contents.hasContainer && !compare.SameAsExpected()))
        OtherBuild(game, target, given);
    if (given.crc32 != target.crc32) RequireIntactPayload(payload::PayloadResult::kRecordOfOther);
    c.out << Verified(setup, game, target);
    for (std::size_t i = 0; i < set.bases.size(); ++i) {
        const std::string number = LabelNumber(i + 1, "base ");
        if (int(i) == applied)
            c.out << FormatText(m::kVerifiedApplied, {number, from, game});
        else
            c.out << FormatText(set.bases[i].patchSha256 ? m::kVerifiedChecked : m::kVerifiedUnchecked, {number});
    }
}

// A container: its build decoded, as unpack would write it.
void VerifyContainer(CommandContext& c, const std::string& in, const std::string& game, const std::string& from,
                     const ByteVector& image) {
    RequireContainer(image.data(), image.size(), image.size());
    if (!from.empty()) throw Exception(m::kFromNeedsPatches);
    c.file = game;
    if (IdentifyFile(game).directory) throw Exception(m::kDirectory);
    const ByteVector expected = ReadWholeFile(game, RequirePackableSize);
    c.file = in;
    DigestStream compare(nullptr, &expected);
    if (payload::DecodeHeldContainer(image.data(), image.size(), compare, std::nullopt) !=
        payload::PayloadResult::kIntact)
        throw Exception(m::kContainerMalformed);
    const BuildDigest carried = compare.Finish();
    if (!compare.SameAsExpected()) OtherBuild(game, carried, DigestOf(expected));
    c.out << Verified(in, game, carried);
}

}  // namespace

void Verify(CommandContext& c, const std::string& setup, const std::string& game, const std::string& from) {
    c.file = setup;
    if (IdentifyFile(setup).directory) throw Exception(m::kDirectory);
    const ByteVector image = ReadWholeFile(setup, RequirePackableSize);
    if (!HasPeHeaders(image)) return VerifyContainer(c, setup, game, from, image);
    const SetupContents contents = ReadSetupOrStub(image);
    RequirePayload(contents);
    if (!from.empty() && !contents.hasPatchSet) throw Exception(m::kFromNeedsPatches);
    c.file = game;
    if (IdentifyFile(game).directory) throw Exception(m::kDirectory);
    const ByteVector expected = ReadWholeFile(game, RequirePackableSize);
    c.file = setup;
    if (contents.hasPatchSet) return VerifyPatched(c, setup, game, from, contents, expected);
    DigestStream compare(nullptr, &expected);
    const BuildDigest carried = DecodeCarried(contents, compare);
    if (!compare.SameAsExpected()) OtherBuild(game, carried, DigestOf(expected));
    c.out << Verified(setup, game, carried);
}
