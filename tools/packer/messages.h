// The packer's texts (English, for publishers' terminals and build logs):
// its usage, its usage errors, its failures and refusals, and the lines of
// its reports. A failure is printed as "packer: FILE: " and its text. Each
// text is one whole line (or one failure's text). A text with "%s" is a
// Template of that many slots (message_template.h), which FormatText fills
// with exactly as many strings, in order: a wrong count or a number where
// text belongs does not compile.
#pragma once

#include "message_template.h"

namespace packer_msg {

// Usage. Each command's own, and the whole.
inline constexpr const char* kUsagePack =
    "usage: packer pack IN OUT [--checksum SUMFILE] [--force]\n"
    "  Packs IN into the container OUT and, with --checksum, writes its integrity record to SUMFILE.\n";
inline constexpr const char* kUsageUnpack =
    "usage: packer unpack IN OUT [--from OLD] [--force]\n"
    "  Writes the build that the container or SETUP.exe IN carries to OUT. A patch SETUP.exe without\n"
    "  the whole build rebuilds it from OLD, one of the builds it patches from.\n";
inline constexpr const char* kUsageInfo =
    "usage: packer info FILE\n"
    "  Shows what the container, SETUP.exe or SETUP stub FILE holds, and whether its signature verifies\n"
    "  and still matches it.\n";
inline constexpr const char* kUsageVerify =
    "usage: packer verify SETUP.exe GAME.EXE [--from OLD]... [--signed]\n"
    "  Exits 0 when SETUP.exe (or a container) carries exactly GAME.EXE and may ship, 1 otherwise. A patch\n"
    "  SETUP.exe's patches are each checked against their SHA-256; each --from OLD is updated as SETUP.exe\n"
    "  would update it (a base's patch applied, any other file given the whole build when carried) and\n"
    "  must give GAME.EXE. A signed SETUP.exe's signature must verify and still match it (trust in its\n"
    "  certificate is the signing tool's to check); --signed fails an unsigned one too.\n";
// "%s": the most lines a banner shows.
inline constexpr Template<1> kUsageSetup{
    "usage: packer setup PAYLOAD OUT [--from OLD]... [--full] [--stub STUB] [--banner FILE] [--force]\n"
    "  Makes the SETUP.exe OUT carrying the game build PAYLOAD, from setup-stub.exe beside the packer\n"
    "  or STUB. With --from, a patch SETUP.exe: it carries patches that turn each earlier build OLD into\n"
    "  PAYLOAD instead of the whole build, and refuses any other file; --full adds the whole build\n"
    "  for any other file. --banner puts the lines of the UTF-8 text FILE (at most %s) in the window's\n"
    "  banner in place of the built-in ones.\n"};
inline constexpr const char* kUsage =
    "usage: packer pack IN OUT [--checksum SUMFILE] [--force]   pack IN into the container OUT\n"
    "       packer unpack IN OUT [--from OLD] [--force]   write the build a container or SETUP.exe carries\n"
    "       packer info FILE                        show what a container, SETUP.exe or SETUP stub holds\n"
    "       packer verify SETUP.exe GAME.EXE [--from OLD]... [--signed]\n"
    "                                               check that SETUP.exe carries exactly GAME.EXE\n"
    "       packer setup PAYLOAD OUT [--from OLD]... [--full] [--stub STUB] [--banner FILE] [--force]\n"
    "                                               make the SETUP.exe OUT carrying PAYLOAD, or patches\n"
    "                                               from each OLD to it (and with --full the whole build),\n"
    "                                               with FILE's lines in its banner\n"
    "       packer --help | --version | COMMAND --help\n"
    "--force replaces an output that looks like a mistake: a read-only file, or one of another kind than\n"
    "the command writes (for setup, any file that is not a SETUP.exe). Exit status: 0 done, 1 failed or\n"
    "refused, 2 wrong usage, 130 interrupted.\n";
inline constexpr Template<1> kVersionLine{"packer %s\n"};

// Usage errors, one line before the usage.
inline constexpr const char* kUsageErrorPrefix = "packer: ";
inline constexpr const char* kNoCommand = "no command given";
inline constexpr Template<1> kUnknownCommand{"unknown command '%s'"};
inline constexpr Template<1> kUnknownOption{"unknown option '%s'"};
inline constexpr Template<1> kMissingArgument{"missing argument %s"};
inline constexpr Template<1> kExtraArgument{"unexpected argument '%s'"};
inline constexpr Template<1> kOptionNeedsValue{"option %s needs a value"};
inline constexpr Template<1> kOptionTwice{"option %s is given twice"};
inline constexpr Template<1> kFullNeedsFrom{
    "option %s needs --from OLD (a SETUP.exe without patches always carries the whole build)"};

// Failures of the file system beyond those of os/os_messages.h; the
// system's reason follows after ": ".
inline constexpr Template<1> kStubNotFound{
    "cannot open the SETUP stub: %s (it is looked for beside the packer; --stub PATH names another)"};
inline constexpr const char* kOutOfMemory = "not enough memory";

// The kinds of file (file_kind.h), each named one way in every message.
inline constexpr const char* kKindSetup = "a SETUP.exe";
inline constexpr const char* kKindContainer = "a container";
inline constexpr const char* kKindProgram = "a Windows program";
inline constexpr const char* kKindDll = "a DLL or driver";
// What a command writes, where it is named as such.
inline constexpr const char* kKindRecord = "an integrity record";
inline constexpr const char* kKindBuild = "a game build";

// Refusals of inputs and outputs before anything is written.
inline constexpr Template<1> kSameFile{"is the same file as %s"};
inline constexpr const char* kDirectory = "is a directory";
inline constexpr Template<1> kFolderMissing{"folder %s does not exist"};
inline constexpr const char* kNotRegularOutput = "exists and is not a regular file; it is left alone";
inline constexpr const char* kEmptyInput = "is empty; there is nothing to pack";
inline constexpr const char* kNotExecutable = "is not a Windows program (no MZ/PE headers)";
inline constexpr const char* kNotProgram = "is a DLL or driver, not a Windows program";
// "%s" is the kind of file given instead of the game build.
inline constexpr Template<1> kPayloadIsOther{
    "is %s, not a game build: give the game's program (e.g. OVAK.EXE) to pack"};
inline constexpr const char* kOutputIsProgram =
    "exists and is a Windows program but not a SETUP.exe (the game build given in the wrong place?); "
    "it is left alone: add --force to replace it, or remove it first";
// "%s" is what the existing file is (one of the kinds above).
inline constexpr Template<1> kOutputExists{
    "exists and is %s; it is left alone: add --force to replace it, or remove it first"};
// "%s" is what the command writes there: an existing file of no kind the
// packer knows is not replaced by setup's SETUP.exe.
inline constexpr Template<1> kOutputIsNot{
    "exists and is not %s; it is left alone: add --force to replace it, or remove it first"};
inline constexpr const char* kOutputReadOnly =
    "exists and is read-only; it is left alone: add --force to replace it, or remove it first";

// Refusals of the builds a patch SETUP.exe patches from (--from).
inline constexpr Template<1> kBaseIsNew{"is the same build as %s; give the earlier builds with --from"};
inline constexpr Template<1> kBaseTwice{"is the same build as %s, given before"};
inline constexpr Template<1> kBaseIsOther{"is %s, not a game build: give an earlier OVAK.EXE with --from"};
inline constexpr const char* kEmptyBase = "is empty, not an earlier build: give an earlier OVAK.EXE with --from";
// "%s": the largest build a patch takes, in GiB.
inline constexpr Template<1> kBuildTooLarge{"is too large for a patch (at most %s GiB)"};
// Reading back a patch SETUP.exe.
inline constexpr const char* kNoWholeBuild =
    "carries no whole build, only patches from earlier builds: give one of them with --from OLD to rebuild it";
inline constexpr const char* kFromNeedsPatches = "carries the whole build and no patches; --from does not apply";
inline constexpr Template<1> kNotABase{"is not one of the builds %s patches from"};
inline constexpr const char* kPatchSetMalformed = "its patch set (EXEPATCH) is malformed";
inline constexpr Template<1> kPatchDamaged{"the patch for base %s is damaged"};
inline constexpr Template<1> kPatchDigestMismatch{"the patch for base %s is damaged (it does not match its SHA-256)"};
inline constexpr const char* kPatchWrongBuild = "the patch set's new build differs from the carried one";
inline constexpr const char* kRecordOfOther = "the patch set's new build does not match its integrity record (EXESUM)";

// What is wrong with a file read as a container or SETUP.exe.
inline constexpr const char* kNeither = "is neither a container nor a SETUP.exe";
inline constexpr Template<1> kNeitherBecause{"is neither a container nor a SETUP.exe: %s"};
// "%s" is the kind: a Windows program or a DLL.
inline constexpr Template<1> kIsOtherProgram{"is %s, not a SETUP.exe or a container"};
inline constexpr const char* kIsStub =
    "is a SETUP stub: it carries no game build (packer setup makes a SETUP.exe from it)";
// The claimed length, then what the file holds after the header.
inline constexpr Template<2> kContainerShort{
    "is a damaged container: its header claims %s token-stream bytes, the file holds %s"};
inline constexpr Template<1> kContainerNegative{
    "is a damaged container: its header claims a negative token-stream length (%s)"};
inline constexpr const char* kContainerMalformed = "is a damaged container: its token stream is malformed or cut short";
inline constexpr Template<1> kPayloadDamaged{"carries a damaged payload: %s"};
inline constexpr const char* kPayloadNotContainer = "the EXE resource is not a container";
inline constexpr const char* kPayloadShort = "the container's header claims more token-stream bytes than it holds";
inline constexpr const char* kPayloadMalformed = "its token stream is malformed or cut short";
// "%s": a record's size.
inline constexpr Template<1> kRecordSize{"its integrity record (EXESUM) is not %s bytes"};
inline constexpr const char* kRecordMismatch = "the decoded build does not match its integrity record (EXESUM)";
inline constexpr Template<1> kOtherBuild{"carries another build than %s"};
// verify's gate on signatures.
inline constexpr const char* kNotSigned = "is not signed (--signed requires an Authenticode signature)";
inline constexpr const char* kContainerNotSigned =
    "is a container, which is never signed (--signed checks a SETUP.exe)";
inline constexpr Template<1> kSignatureChanged{
    "was changed after signing: its Authenticode signature (%s) no longer matches it"};
inline constexpr Template<1> kSignatureUncheckable{"is signed with an algorithm that cannot be checked (%s)"};
inline constexpr Template<1> kSignatureFails{"has an Authenticode signature that does not verify: %s"};
inline constexpr Template<1> kSignatureMalformed{"has a malformed Authenticode signature: %s"};

// What is wrong with a banner file (setup --banner) or a carried BANNER
// resource (info).
inline constexpr const char* kBannerEmpty = "the banner text is empty";
inline constexpr Template<1> kBannerNotUtf8{"line %s of the banner text is not UTF-8"};
inline constexpr Template<1> kBannerControl{
    "line %s of the banner text holds a control character (a line may hold text, spaces and tabs)"};
// Each limit is filled in from the banner's format (banner_format.h).
// The lines, then the most the banner shows.
inline constexpr Template<2> kBannerTooManyLines{"the banner text has %s lines; the banner shows at most %s"};
// The line, its width, the most a line may take, and how many full-width
// characters that is.
inline constexpr Template<4> kBannerTooWide{
    "line %s of the banner text is too wide for the banner: %s pixels, at most %s (about %s full-width "
    "characters)"};
// The size, then the most the resource holds.
inline constexpr Template<2> kBannerTooLarge{"the banner text is %s bytes; at most %s fit"};

// The words a numbered report line starts with (the number follows, padded
// to the labels' column: LabelNumber), and a ratio that has no value.
inline constexpr const char* kBaseLabel = "base ";
inline constexpr const char* kBannerLabel = "banner ";
inline constexpr const char* kNoRatio = "-";
// A failure's line begins so, then the file it is about and ": ".
inline constexpr const char* kFailurePrefix = "packer: ";

// Reports, one template per line. Labels are padded to one column; the
// SHA-256 stands alone as "sha256 <hex>", as sha256sum's digest can be
// compared with it.
// info of a container.
inline constexpr Template<1> kInfoContainer{"container     %s\n"};
inline constexpr Template<1> kInfoSignature{"signature     %s\n"};
inline constexpr Template<1> kInfoTokens{"token stream  %s bytes\n"};
inline constexpr Template<1> kInfoDecoded{"decoded       %s bytes\n"};
inline constexpr Template<1> kInfoFileSize{"file          %s bytes\n"};
inline constexpr Template<1> kInfoRatio{"ratio         %s (container / decoded)\n"};
// What info notes of a container the packer would not write; the decoder
// reads it all the same.
inline constexpr const char* kInfoOtherSignature =
    "unusual       its signature is not OV (the decoder does not examine it)\n";
inline constexpr Template<1> kInfoUnusedBytes{
    "unusual       bytes 2-3 are %s, not zero (the decoder does not examine them)\n"};
inline constexpr Template<1> kInfoReservedBytes{
    "unusual       bytes 12-15 are %s, not zero (the decoder does not examine them)\n"};
inline constexpr const char* kInfoNegativeLength =
    "unusual       its decoded length is negative: it decodes to nothing\n";
inline constexpr Template<1> kInfoTrailingBytes{
    "unusual       %s bytes follow the token stream (the decoder ignores them)\n"};
// info of a SETUP.exe and of a SETUP stub: the first "%s" of kInfoBase is
// the base's number padded to the labels' column.
inline constexpr Template<3> kInfoSetup{"SETUP.exe     %s (%s, %s bytes)\n"};
inline constexpr Template<3> kInfoStub{"SETUP stub    %s (%s, %s bytes)\n"};
inline constexpr const char* kInfoNoPayload = "payload       none: packer setup makes a SETUP.exe from it\n";
inline constexpr Template<1> kInfoBuild{"build         %s bytes\n"};
inline constexpr Template<1> kInfoCrcChecked{"crc32         %s (matches its integrity record)\n"};
inline constexpr Template<1> kInfoCrcRecordOnly{
    "crc32         %s (its integrity record; no whole build to check it against)\n"};
inline constexpr Template<1> kInfoSha256{"sha256 %s\n"};
// The number of earlier builds (kEarlierBuild or kEarlierBuilds), the set's size.
inline constexpr Template<2> kInfoPatches{"patches from  %s, patch set %s bytes (each patch matches its SHA-256)\n"};
inline constexpr Template<2> kInfoPatchesUnchecked{
    "patches from  %s, patch set %s bytes (version 1: its patches can be checked only by verify --from)\n"};
inline constexpr Template<1> kEarlierBuild{"%s earlier build"};
inline constexpr Template<1> kEarlierBuilds{"%s earlier builds"};
inline constexpr Template<4> kInfoBase{"base %s%s bytes  patch %s bytes  sha256 %s\n"};
inline constexpr Template<2> kInfoCarried{"container     %s bytes, %s (container / decoded)\n"};
inline constexpr const char* kInfoNoContainer = "container     none (patches only: any other file is refused)\n";
// The signature: whether it verifies and the digest it records is still
// the file's. "%s, %s": the digest and the signer's key ("SHA-256",
// "RSA-2048").
inline constexpr const char* kInfoUnsigned = "signed        no\n";
inline constexpr Template<2> kInfoSignedVerifies{
    "signed        yes (Authenticode, %s, %s): the signature verifies, and its certificate by its issuer's "
    "(trust not checked)\n"};
inline constexpr Template<2> kInfoSignedVerifiesNoIssuer{
    "signed        yes (Authenticode, %s, %s): the signature verifies (its issuer's certificate is not in the "
    "file; trust not checked)\n"};
inline constexpr Template<1> kInfoSignedFails{
    "signed        yes (Authenticode), but the signature does not verify: %s\n"};
inline constexpr Template<2> kInfoSignedChanged{
    "signed        yes (Authenticode, %s, %s), but the file was changed after signing\n"};
inline constexpr Template<1> kInfoSignedOtherAlgorithm{"signed        yes (Authenticode), cannot check: %s\n"};
inline constexpr Template<1> kInfoSignedMalformed{
    "signed        yes (Authenticode), but the signature is malformed: %s\n"};
inline constexpr Template<1> kInfoKit{"kit version   %s\n"};
inline constexpr const char* kUnknownKit = "unknown";
// The banner SETUP.exe shows: the built-in lines (with the rule its BANNER
// resource breaks, when it carries one), or its own lines one by one, the
// line's number padded to the labels' column ("%s" of kInfoBannerLine),
// and an empty line as its number alone.
inline constexpr const char* kInfoBannerBuiltIn = "banner        built-in\n";
inline constexpr Template<1> kInfoBannerIgnored{"banner        built-in (SETUP.exe ignores its BANNER resource: %s)\n"};
inline constexpr Template<2> kInfoBannerLine{"banner %s%s\n"};
inline constexpr Template<1> kInfoBannerEmptyLine{"banner %s\n"};
// The progress lines: what is done (a file's path), the step of packing or
// patching, then the percentage (or the megabytes of an input of unknown
// size) and the seconds the step has taken.
inline constexpr Template<1> kReadingLabel{"reading %s"};
inline constexpr Template<1> kPackingLabel{"packing %s"};
inline constexpr Template<1> kPatchingLabel{"patching from %s"};
inline constexpr Template<1> kWritingLabel{"writing %s"};
inline constexpr Template<2> kStepLabel{"%s: %s"};
inline constexpr const char* kAnalysingStep = "analysing";
inline constexpr const char* kSortingStep = "sorting";
inline constexpr const char* kMatchingStep = "matching";
inline constexpr const char* kParsingStep = "parsing";
inline constexpr const char* kCodingStep = "coding";
inline constexpr Template<3> kProgress{"%s %s% (%s s)"};
inline constexpr Template<3> kProgressBytes{"%s %s MB (%s s)"};
// verify: one line when it matches, then for a patch SETUP.exe one line
// per base (the number padded as info's); the sizes and digests of both
// otherwise.
inline constexpr Template<4> kVerified{"%s carries exactly %s (%s bytes, sha256 %s)\n"};
inline constexpr Template<3> kVerifiedApplied{"  base %sapplied to %s: gives exactly %s\n"};
inline constexpr Template<1> kVerifiedChecked{
    "  base %spatch matches its SHA-256 (not applied: give it with --from)\n"};
inline constexpr Template<1> kVerifiedUnchecked{
    "  base %snot checked: a version 1 patch set records no patch digests (give it with --from)\n"};
// Each --from that is none of a patch SETUP.exe's bases but gets its whole
// build, and each --from of a full SETUP.exe, which replaces any file.
inline constexpr Template<2> kVerifiedWholeForOther{
    "  %s is none of its bases: the whole build it carries gives exactly %s\n"};
inline constexpr Template<2> kVerifiedWholeForAny{"  %s is replaced by the whole build: exactly %s\n"};
// A signed SETUP.exe whose signature verifies and still matches it, with
// its issuer's certificate in the file or without.
inline constexpr Template<2> kVerifiedSigned{
    "  signature    verifies and matches the file (Authenticode, %s, %s; its certificate signed by its "
    "issuer's; trust not checked)\n"};
inline constexpr Template<2> kVerifiedSignedNoIssuer{
    "  signature    verifies and matches the file (Authenticode, %s, %s; its issuer's certificate not in the "
    "file; trust not checked)\n"};
inline constexpr Template<2> kCarriedLine{"  carried      %s bytes  sha256 %s\n"};
inline constexpr Template<2> kGivenLine{"  given        %s bytes  sha256 %s\n"};
// The one line of pack and unpack.
inline constexpr Template<4> kPackSummary{"%s: %s bytes, %s packed from %s bytes\n"};
inline constexpr Template<5> kPackSummaryChecksum{
    "%s: %s bytes, %s packed from %s bytes; its integrity record in %s\n"};
inline constexpr Template<3> kUnpackSummary{"%s: %s bytes, the build %s carries\n"};
inline constexpr Template<4> kUnpackSummaryFrom{"%s: %s bytes, the build %s carries, rebuilt from %s\n"};
// setup's summary: the output and its size, the game build it carries
// (path, size, CRC-32, SHA-256), and how: packed into a container of a
// size, or as patches from a number of earlier builds (kEarlierBuild...)
// in a patch set of a size, and with --full the container too.
inline constexpr Template<7> kSetupSummary{
    "%s: %s bytes, carrying %s (%s bytes, crc32 %s, sha256 %s) packed into %s bytes\n"};
inline constexpr Template<8> kPatchSetupSummary{
    "%s: %s bytes, carrying patches to %s (%s bytes, crc32 %s, sha256 %s) from %s (patch set %s bytes)\n"};
inline constexpr Template<9> kPatchSetupSummaryWhole{
    "%s: %s bytes, carrying patches to %s (%s bytes, crc32 %s, sha256 %s) from %s (patch set %s bytes), and "
    "the whole build packed into %s bytes for any other file\n"};

}  // namespace packer_msg
