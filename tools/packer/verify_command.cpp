// verify: whether a SETUP.exe (or a container) carries exactly a given
// build, and whether a release may ship it. A patch SETUP.exe names its new
// build by its patch set and integrity record; each of its patches is
// checked against the SHA-256 the set records of it, and the one for each
// --from OLD is applied, as SETUP.exe would update OLD. A signed SETUP.exe's
// signature must verify and still match it (authenticode.h);
// --signed makes an unsigned one fail too.
#include "authenticode.h"
#include "carried_build.h"
#include "carried_patch_set.h"
#include "command_context.h"
#include "container_report.h"
#include "digest_text.h"
#include "encoder.h"
#include "file_system.h"
#include "message_format.h"
#include "messages.h"
#include "payload_fault.h"
#include "payload_format.h"
#include "setup_file.h"

namespace packer {

namespace {

namespace m = packer_msg;

[[noreturn]] void OtherBuild(const std::string& game, const publish::BuildDigest& carried,
                             const publish::BuildDigest& given) {
    throw DetailedFailure(FormatText(m::kOtherBuild, game),
                          FormatText(m::kCarriedLine, Grouped(carried.size), HexDigest(carried.sha256)) +
                              FormatText(m::kGivenLine, Grouped(given.size), HexDigest(given.sha256)));
}

std::string Verified(const std::string& setup, const std::string& game, const publish::BuildDigest& build) {
    return FormatText(m::kVerified, setup, game, Grouped(build.size), HexDigest(build.sha256));
}

// A file given as GAME.EXE or --from: read whole, named in a failure.
ByteVector ReadGiven(const std::string& path) {
    return AboutFile(path, [&] {
        if (IdentifyFile(path).directory) throw Exception(m::kDirectory);
        return ReadWholeFile(path, RequirePackableSize);
    });
}

// A patch SETUP.exe: first what the file holds without any base (the set,
// its patches' digests, the record, and the whole build when carried);
// then each of `from` is updated as SETUP.exe would: a base's patch is
// applied and must rebuild GAME.EXE; any other file gets the whole build
// when it is carried and is refused when not. Then the build the set and
// record name must be GAME.EXE. A GAME.EXE that is the set's new build by
// size and SHA-256 but not by the record's CRC-32 shows the record damaged,
// as SETUP.exe finds it. One line per base says what was done with its
// patch, and one per file that is none of them. A failure not about a file
// given is the SETUP.exe's (the caller names it).
void VerifyPatched(CommandContext& c, const std::string& setup, const std::string& game,
                   const std::vector<std::string>& from, const SetupContents& contents, const ByteVector& expected) {
    payload::PatchSet set;
    RequireIntactPayload(publish::ReadCarriedPatchSet(contents, set));
    publish::DigestStream compare(nullptr, &expected);
    publish::BuildDigest target;
    RequireIntactPayload(PatchTarget(contents, set, compare, target));
    const publish::BuildDigest given = publish::DigestOf(expected);
    std::vector<const std::string*> appliedFrom(set.bases.size(), nullptr);
    std::vector<const std::string*> wholeFor;
    for (const std::string& path : from) {
        const ByteVector old = ReadGiven(path);
        const int base = publish::BaseIndex(set, old);
        if (base < 0) {
            if (!contents.hasContainer) throw FileFailure(path, FormatText(m::kNotABase, setup));
            wholeFor.push_back(&path);
            continue;
        }
        ByteVector rebuilt;
        RequireIntactPayload(publish::RebuildFromBase(set, contents, std::size_t(base), old, rebuilt));
        if (rebuilt != expected) OtherBuild(game, publish::DigestOf(rebuilt), given);
        appliedFrom[std::size_t(base)] = &path;
    }
    if (!given.SameBuild(target) || (contents.hasContainer && !compare.SameAsExpected()))
        OtherBuild(game, target, given);
    if (given.crc32 != target.crc32) RequireIntactPayload(payload::PayloadResult::kRecordOfOther);
    c.out << Verified(setup, game, target);
    for (std::size_t i = 0; i < set.bases.size(); ++i) {
        const std::string number = LabelNumber(i + 1, m::kBaseLabel);
        if (appliedFrom[i])
            c.out << FormatText(m::kVerifiedApplied, number, *appliedFrom[i], game);
        else
            c.out << FormatText(set.bases[i].patchSha256 ? m::kVerifiedChecked : m::kVerifiedUnchecked, number);
    }
    for (const std::string* path : wholeFor) c.out << FormatText(m::kVerifiedWholeForOther, *path, game);
}

// A full SETUP.exe: its build decoded and compared; it replaces any file,
// so each of `from` gets that build.
void VerifyFull(CommandContext& c, const std::string& setup, const std::string& game,
                const std::vector<std::string>& from, const SetupContents& contents, const ByteVector& expected) {
    for (const std::string& path : from) ReadGiven(path);
    publish::DigestStream compare(nullptr, &expected);
    publish::BuildDigest carried;
    RequireIntactPayload(DecodeCarried(contents, compare, carried));
    if (!compare.SameAsExpected()) OtherBuild(game, carried, publish::DigestOf(expected));
    c.out << Verified(setup, game, carried);
    for (const std::string& path : from) c.out << FormatText(m::kVerifiedWholeForAny, path, game);
}

// The release gate on the signature: a signed SETUP.exe's signature must
// verify and still match it; with `requireSigned`, an unsigned one fails
// too. A signature that passes is told in one line.
void VerifySignature(CommandContext& c, const ByteVector& image, bool requireSigned) {
    const SignatureCheck check = CheckSignature(image);
    switch (check.state) {
    case SignatureState::kUnsigned:
        if (requireSigned) throw Exception(m::kNotSigned);
        return;
    case SignatureState::kVerifies:
        c.out << FormatText(check.issuerChecked ? m::kVerifiedSigned : m::kVerifiedSignedNoIssuer, check.algorithm,
                            check.key);
        return;
    case SignatureState::kDoesNotVerify:
        throw Exception(FormatText(m::kSignatureFails, check.detail));
    case SignatureState::kChanged:
        throw Exception(FormatText(m::kSignatureChanged, check.algorithm));
    case SignatureState::kOtherAlgorithm:
        throw Exception(FormatText(m::kSignatureUncheckable, check.detail));
    case SignatureState::kMalformed:
        throw Exception(FormatText(m::kSignatureMalformed, check.detail));
    }
}

// A container: its build decoded, as unpack would write it.
void VerifyContainer(CommandContext& c, const std::string& in, const std::string& game,
                     const std::vector<std::string>& from, bool requireSigned, const ByteVector& image) {
    RequireContainer(image.data(), image.size(), image.size());
    if (!from.empty()) throw Exception(m::kFromNeedsPatches);
    if (requireSigned) throw Exception(m::kContainerNotSigned);
    const ByteVector expected = ReadGiven(game);
    publish::DigestStream compare(nullptr, &expected);
    if (payload::DecodeHeldContainer(image.data(), image.size(), compare, std::nullopt) !=
        payload::PayloadResult::kIntact)
        throw Exception(m::kContainerMalformed);
    const publish::BuildDigest carried = compare.Finish();
    if (!compare.SameAsExpected()) OtherBuild(game, carried, publish::DigestOf(expected));
    c.out << Verified(in, game, carried);
}

}  // namespace

void Verify(CommandContext& c, const std::string& setup, const std::string& game, const std::vector<std::string>& from,
            bool requireSigned) {
    AboutFile(setup, [&] {
        if (IdentifyFile(setup).directory) throw Exception(m::kDirectory);
        const ByteVector image = ReadWholeFile(setup, RequirePackableSize);
        if (!HasPeHeaders(image)) return VerifyContainer(c, setup, game, from, requireSigned, image);
        const SetupContents contents = ReadSetupOrStub(image);
        RequirePayload(contents);
        const ByteVector expected = ReadGiven(game);
        if (contents.hasPatchSet)
            VerifyPatched(c, setup, game, from, contents, expected);
        else
            VerifyFull(c, setup, game, from, contents, expected);
        VerifySignature(c, image, requireSigned);
    });
}

}  // namespace packer
