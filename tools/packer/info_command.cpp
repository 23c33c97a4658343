// info: what a container, a SETUP.exe or a SETUP stub holds. Files are
// taken for what their bytes say they are (file_kind.h), never for their
// names; a container is described by container_report.h.
#include <algorithm>

#include "authenticode.h"
#include "banner_text.h"
#include "carried_build.h"
#include "carried_patch_set.h"
#include "command_context.h"
#include "container_report.h"
#include "digest_text.h"
#include "encoder.h"
#include "file_kind.h"
#include "file_system.h"
#include "message_format.h"
#include "messages.h"
#include "payload_fault.h"
#include "payload_format.h"
#include "setup_contents.h"
#include "setup_file.h"

namespace packer {

namespace {

namespace m = packer_msg;

// Whether the signature verifies and still matches the file, and the kit version: the
// lines every SETUP.exe's and stub's report ends with.
std::string SignedAndKit(const ByteVector& image, const SetupContents& contents) {
    // Gives one line for the signature's state, then the kit line, where an empty kit version
    // reads as unknown.
    const SignatureCheck check = CheckSignature(image);
    std::string text;
    switch (check.state) {
    case SignatureState::kUnsigned:
        text = m::kInfoUnsigned;
        break;
    case SignatureState::kVerifies:
        // Whether the issuer was checked picks between the two messages.
        text = FormatText(check.issuerChecked ? m::kInfoSignedVerifies : m::kInfoSignedVerifiesNoIssuer,
                          check.algorithm, check.key);
        break;
    case SignatureState::kDoesNotVerify:
        text = FormatText(m::kInfoSignedFails, check.detail);
        break;
    case SignatureState::kChanged:
        text = FormatText(m::kInfoSignedChanged, check.algorithm, check.key);
        break;
    case SignatureState::kOtherAlgorithm:
        text = FormatText(m::kInfoSignedOtherAlgorithm, check.detail);
        break;
    case SignatureState::kMalformed:
        text = FormatText(m::kInfoSignedMalformed, check.detail);
        break;
    }
    return text + FormatText(m::kInfoKit, contents.kitVersion.empty() ? m::kUnknownKit : contents.kitVersion);
}

// The banner lines the SETUP.exe shows: its own, one labelled line each,
// or the built-in ones (and why, when it carries lines it cannot show).
std::string BannerInfo(const SetupContents& contents) {
    if (!contents.hasBanner) return m::kInfoBannerBuiltIn;
    std::vector<std::string> lines;
    try {
        // Carried lines that cannot be shown throw an Exception, whose message is reported in
        // place of the lines.
        lines = CarriedBannerLines(contents.banner);
    } catch (const Exception& e) {
        return FormatText(m::kInfoBannerIgnored, e.Message());
    }
    std::string text;
    // Lines are numbered from 1. An empty line gets its own message with the bare number, not the
    // padded label.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i].empty() ? FormatText(m::kInfoBannerEmptyLine, std::to_string(i + 1))
                                 : FormatText(m::kInfoBannerLine, LabelNumber(i + 1, m::kBannerLabel), lines[i]);
    return text;
}

// Fills the pattern with the path, the machine's name and the image's size, grouped.
std::string Heading(const Template<3>& pattern, const std::string& in, const ByteVector& image,
                    const SetupContents& contents) {
    return FormatText(pattern, in, MachineName(contents.machine), Grouped(image.size()));
}

// The patch set is read first, then PatchTarget yields the new build's digest, and the decoded
// bytes are discarded. Each step's failure goes through RequireIntactPayload.
void PatchSetupInfo(CommandContext& c, const std::string& in, const ByteVector& image, const SetupContents& contents) {
    payload::PatchSet set;
    RequireIntactPayload(publish::ReadCarriedPatchSet(contents, set));
    publish::DigestStream discard;
    publish::BuildDigest build;
    RequireIntactPayload(PatchTarget(contents, set, discard, build));
    // The count comes with the singular or plural word for earlier builds.
    const std::string bases = Counted(set.bases.size(), m::kEarlierBuild, m::kEarlierBuilds);
    c.out << Heading(m::kInfoSetup, in, image, contents) << FormatText(m::kInfoBuild, Grouped(build.size))
          << FormatText(contents.hasContainer ? m::kInfoCrcChecked : m::kInfoCrcRecordOnly, CrcText(build.crc32))
          << FormatText(m::kInfoSha256, HexDigest(build.sha256))
          << FormatText(set.version == payload::kPatchSetVersion1 ? m::kInfoPatchesUnchecked : m::kInfoPatches, bases,
                        Grouped(contents.patchSet.size()));
    // Each base is listed with its size, its patch's size and the SHA-256 of its identity.
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        c.out << FormatText(m::kInfoBase, LabelNumber(i + 1, m::kBaseLabel), Grouped(set.bases[i].identity.size),
                            Grouped(set.bases[i].patchSize), HexDigest(publish::Sha256Of(set.bases[i].identity)));
    // Without a carried container, the report says so instead of giving a ratio.
    if (contents.hasContainer)
        c.out << FormatText(m::kInfoCarried, Grouped(contents.container.size()),
                            Percent(double(contents.container.size()), double(build.size)));
    else
        c.out << m::kInfoNoContainer;
    c.out << SignedAndKit(image, contents) << BannerInfo(contents);
}

void SetupInfo(CommandContext& c, const std::string& in, const ByteVector& image) {
    const SetupContents contents = ReadSetupOrStub(image);
    // A stub without a payload gets its heading, the no-payload line and its signature, but no
    // build or banner lines.
    if (!contents.HasPayload())
        return void(c.out << Heading(m::kInfoStub, in, image, contents) << m::kInfoNoPayload
                          << SignedAndKit(image, contents));
    if (contents.hasPatchSet) return PatchSetupInfo(c, in, image, contents);
    publish::DigestStream discard;
    publish::BuildDigest build;
    // The whole carried container is decoded only to count and hash the build; its output is
    // thrown away.
    RequireIntactPayload(DecodeCarried(contents, discard, build));
    c.out << Heading(m::kInfoSetup, in, image, contents) << FormatText(m::kInfoBuild, Grouped(build.size))
          << FormatText(m::kInfoCrcChecked, CrcText(build.crc32)) << FormatText(m::kInfoSha256, HexDigest(build.sha256))
          << FormatText(m::kInfoCarried, Grouped(contents.container.size()),
                        build.size ? Percent(double(contents.container.size()), double(build.size)) : m::kNoRatio)
          << SignedAndKit(image, contents) << BannerInfo(contents);
}

}  // namespace

void Info(CommandContext& c, const std::string& in) {
    AboutFile(in, [&] {
        // A directory is refused before anything is opened.
        if (IdentifyFile(in).directory) throw Exception(m::kDirectory);
        InputFile input(in);
        ByteVector head(payload::kHeaderSize);
        // The head shrinks to what was read, so a file shorter than a header gives a shorter head.
        head.resize(input.Read(head.data(), head.size()));
        input.Check();
        // A head that cannot start a program is taken for a container. A regular file's size comes
        // from the file itself; any other input is read to its end just to count it.
        if (!publish::MayBeProgram(head)) {
            const std::uint64_t size =
                input.Regular() ? input.Size() : ReadToEnd(input, RequirePackableSize, head).size();
            return ContainerInfo(c, in, head, size);
        }
        // The whole image is read, passed the head that was already taken from the input.
        const ByteVector image = ReadToEnd(input, RequirePackableSize, head);
        // Without PE headers, a container whose signature happens to be the
        // DOS header's, or nothing the packer reads.
        if (!HasPeHeaders(image)) return ContainerInfo(c, in, head, image.size());
        // Only an image with PE headers reaches here.
        SetupInfo(c, in, image);
    });
}

}  // namespace packer
