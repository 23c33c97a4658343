// unpack: the build a container or SETUP.exe carries, decoded by the
// updater's own decoder; a patch SETUP.exe without the whole build rebuilds
// it from one of its bases (--from).
#include "carried_build.h"
#include "command_context.h"
#include "command_output.h"
#include "decoder.h"
#include "encoder.h"
#include "file_kind.h"
#include "message_format.h"
#include "messages.h"
#include "output_safety.h"
#include "patch_payload.h"
#include "payload_format.h"
#include "resumed_input.h"
#include "setup_image.h"

namespace {

void UnpackFromContainer(CommandContext& c, const std::string& in, const std::string& out, InputFile& input,
                         ByteVector head) {
    const std::string claimed = std::to_string(payload::Header::Read(head.data()).tokenStreamLength);
    auto malformed = [&](const std::function<void(TStream&)>& decode) {
        try {
            DecodeInto(c, in, out, decode);
        } catch (const EReadError&) {
            c.file = in;
            input.Check();
            throw Exception(packer_msg::kContainerMalformed);
        }
    };
    if (!input.Regular()) {
        // A pipe is decoded as it arrives.
        ResumedInput source(std::move(head), input);
        return malformed([&](TStream& writer) { DecodePayload(source, writer); });
    }
    // The container is mapped where it can be, else read; either way the
    // decoder's spare bytes follow it.
    const MappedInput mapped(in, payload::kSpareInputBytes);
    ByteVector read;
    if (!mapped.Mapped()) {
        read = ReadToEnd(input, RequirePackableSize, std::move(head));
        read.resize(read.size() + payload::kSpareInputBytes, 0);
    }
    const std::uint8_t* container = mapped.Mapped() ? mapped.Data() : read.data();
    const std::size_t size = mapped.Mapped() ? mapped.Size() : read.size() - payload::kSpareInputBytes;
    if (!ContainerFits(container, size))
        throw Exception(
            FormatText(packer_msg::kContainerShort, {claimed, std::to_string(size - payload::kHeaderSize)}));
    malformed([&](TStream& writer) { DecodePayloadFromMemory(container, size, writer); });
}

}  // namespace

void Unpack(CommandContext& c, const std::string& in, const std::string& out, const std::string& from, bool force) {
    std::vector<Named> inputs = {Identify(in)};
    if (!from.empty()) inputs.push_back(Identify(from));
    RequireDistinct(c, inputs, {Identify(out)});
    RequireReplaceable(c, out, force, {FileKind::kSetup, FileKind::kContainer});
    c.file = in;
    InputFile input(in);
    ByteVector head(payload::kHeaderSize);
    head.resize(input.Read(head.data(), head.size()));
    input.Check();
    const bool container = HasContainerHeader(head.data(), head.size());
    if (container && from.empty()) return UnpackFromContainer(c, in, out, input, std::move(head));
    if (!container && !MayBeProgram(head)) throw Exception(packer_msg::kNeither);
    if (container) throw Exception(packer_msg::kFromNeedsPatches);
    const ByteVector image = ReadToEnd(input, RequirePackableSize, std::move(head));
    SetupContents contents;
    try {
        contents = ReadSetupContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatText(packer_msg::kNeitherBecause, {e.Message()}));
    }
    if (from.empty() || !contents.hasPatchSet) {
        if (!from.empty()) throw Exception(packer_msg::kFromNeedsPatches);
        if (!contents.hasContainer) throw Exception(packer_msg::kNoWholeBuild);
        return DecodeInto(c, in, out, [&](TStream& writer) { DecodeCarried(contents, writer); });
    }
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    c.file = from;
    const ByteVector old = ReadWholeFile(from, RequirePackableSize);
    const int index = BaseIndex(set, old);
    if (index < 0) throw Exception(FormatText(packer_msg::kNotABase, {in}));
    c.file = in;
    const ByteVector fresh = RebuildFromBase(set, contents, std::size_t(index), old);
    WriteOutputs(c, {{out, fresh}});
}
