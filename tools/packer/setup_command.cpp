// setup: the SETUP.exe carrying a game build, made from the stub; with
// --from, a patch SETUP.exe carrying patches from earlier builds (and with
// --full the whole build too), and with --banner the update's own banner
// lines. Ends with one summary line.
#include <utility>

#include "banner_text.h"
#include "build_digest.h"
#include "command_context.h"
#include "command_output.h"
#include "file_kind_text.h"
#include "message_format.h"
#include "messages.h"
#include "os_error.h"
#include "output_safety.h"
#include "patch_format.h"
#include "progress.h"
#include "setup_image.h"
#include "setup_recipe.h"
#include "setup_summary.h"

namespace packer {

namespace {

// A game build as setup takes it: not empty, not a SETUP.exe nor a
// container, a Windows program. `empty` and `isOther` (given the kind) are
// the refusals.
void RequireGameBuild(const ByteVector& data, const char* empty, const Template<1>& isOther) {
    if (data.empty()) throw Exception(empty);
    if (const publish::FileKind kind = publish::KindOf(data);
        kind == publish::FileKind::kSetup || kind == publish::FileKind::kContainer)
        throw Exception(FormatText(isOther, KindName(kind)));
    if (!IsWindowsProgram(data))
        throw Exception(HasPeHeaders(data) ? packer_msg::kNotProgram : packer_msg::kNotExecutable);
}

std::string BuildTooLarge() {
    static_assert(patchfmt::kMaxSize % (1u << 30) == 0, "the limit is told in whole GiB");
    return FormatText(packer_msg::kBuildTooLarge, std::to_string(patchfmt::kMaxSize >> 30));
}

// The earlier builds a patch SETUP.exe patches from, read and refused
// before anything is written: each a game build of its own.
std::vector<ByteVector> ReadBases(CommandContext& c, const std::string& payload, const ByteVector& fresh,
                                  const std::vector<std::string>& from) {
    if (!from.empty() && fresh.size() > patchfmt::kMaxSize) throw FileFailure(payload, BuildTooLarge());
    std::vector<ByteVector> bases;
    for (const std::string& path : from) {
        bases.push_back(AboutFile(path, [&] {
            ByteVector old = ReadShowingProgress(c, path, RequirePackableSize);
            RequireGameBuild(old, packer_msg::kEmptyBase, packer_msg::kBaseIsOther);
            if (old.size() > patchfmt::kMaxSize) throw Exception(BuildTooLarge());
            if (old == fresh) throw Exception(FormatText(packer_msg::kBaseIsNew, payload));
            for (std::size_t i = 0; i < bases.size(); ++i)
                if (old == bases[i]) throw Exception(FormatText(packer_msg::kBaseTwice, from[i]));
            return old;
        }));
    }
    return bases;
}

ByteVector ReadStub(const std::string& stub, bool defaultStub) {
    try {
        return ReadWholeFile(stub, RequirePackableSize);
    } catch (const FileError& e) {
        if (!defaultStub || !IsNotFoundError(e.Code())) throw;
        throw Exception(FormatText(packer_msg::kStubNotFound, OsErrorText(e.Code())));
    }
}

}  // namespace

void Setup(CommandContext& c, const std::string& payload, const std::string& out, const std::string& stub,
           bool defaultStub, const std::vector<std::string>& from, bool full, bool force, const std::string& banner) {
    std::vector<Named> inputs = {Identify(payload), Identify(stub)};
    for (const std::string& base : from) inputs.push_back(Identify(base));
    if (!banner.empty()) inputs.push_back(Identify(banner));
    RequireDistinct(inputs, {Identify(out)});
    const ByteVector data = AboutFile(payload, [&] {
        ByteVector read = ReadShowingProgress(c, payload, RequirePackableSize);
        RequireGameBuild(read, packer_msg::kEmptyInput, packer_msg::kPayloadIsOther);
        return read;
    });
    std::vector<ByteVector> bases = ReadBases(c, payload, data, from);
    const std::size_t baseCount = bases.size();
    const ByteVector bannerLines = banner.empty() ? ByteVector() : AboutFile(banner, [&] {
        return BannerResourceOf(ReadWholeFile(banner, RequirePackableSize));
    });
    const ByteVector stubImage = AboutFile(stub, [&] {
        ByteVector image = ReadStub(stub, defaultStub);
        MakeSetupImage(image, {}, {});  // a stub that cannot serve fails before the packing
        return image;
    });
    RequireReplaceable(out, force, {publish::FileKind::kSetup}, packer_msg::kKindSetup);
    const publish::BuildDigest digest = publish::DigestOf(data);
    publish::SetupRequest request{stubImage, data, std::move(bases), banner.empty() ? nullptr : &bannerLines, full, {}};
    publish::SetupSteps steps{PackLines(c, payload), PatchLines(c, from), [&c] { c.progress.End(); }};
    // The stub's failure to take the payload names the stub; any other, the build.
    const publish::MadeSetup made = AboutFile(payload, [&] {
        try {
            return publish::MakeSetupExe(std::move(request), steps);
        } catch (const publish::StubFailure& e) {
            throw FileFailure(stub, e.Message());
        }
    });
    const ByteVector& image = made.image;
    WriteOutputs(c, {{out, image}});
    c.out << SetupSummary({out, payload, image.size(), digest, baseCount, made.patchSetSize, made.containerSize});
}

}  // namespace packer
