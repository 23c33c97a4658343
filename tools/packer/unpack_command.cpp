// unpack: the build a container or SETUP.exe carries, decoded by the
// updater's own decoder; a patch SETUP.exe without the whole build rebuilds
// it from one of its bases (--from). Ends with one line: the output and its
// size.
#include "carried_build.h"
#include "carried_patch_set.h"
#include "command_context.h"
#include "command_output.h"
#include "container_fit.h"
#include "container_report.h"
#include "decoder.h"
#include "encoder.h"
#include "file_kind.h"
#include "message_format.h"
#include "messages.h"
#include "output_safety.h"
#include "payload_fault.h"
#include "payload_format.h"
#include "resumed_input.h"
#include "setup_file.h"

namespace packer {

namespace {

// Decodes, telling a malformed or cut-short container (or an input that
// failed to read) from a failure to write.
std::uint64_t DecodeContainer(const std::string& out, InputFile& input,
                              const std::function<DecodeResult(TStream&)>& decode) {
    try {
        return DecodeInto(out, [&](TStream& writer) {
            if (decode(writer) != DecodeResult::kDecoded) throw Exception(packer_msg::kContainerMalformed);
        });
    } catch (const EReadError&) {
        input.Check();
        throw Exception(packer_msg::kContainerMalformed);
    }
}

// A container in memory, with the decoder's spare bytes after it. With
// `fromGiven`, --from was given, which no container takes.
std::uint64_t DecodeFromMemory(const std::string& out, InputFile& input, const std::uint8_t* container,
                               std::size_t size, bool fromGiven) {
    RequireContainer(container, size, size);
    if (fromGiven) throw Exception(packer_msg::kFromNeedsPatches);
    return DecodeContainer(out, input,
                           [&](TStream& writer) { return DecodePayloadFromMemory(container, size, writer); });
}

// A file that does not start like a program: a container or nothing the
// packer unpacks. A regular file is refused by its header and size before
// anything more is read.
std::uint64_t UnpackContainer(const std::string& in, const std::string& out, InputFile& input, ByteVector head,
                              bool fromGiven) {
    if (input.Regular()) RequireContainer(head.data(), head.size(), input.Size());
    if (!input.Regular() && publish::HasContainerMarks(head.data(), head.size())) {
        // A pipe whose header carries the marks is decoded as it arrives;
        // the decoder finds a token stream cut short.
        if (fromGiven) throw Exception(packer_msg::kFromNeedsPatches);
        ResumedInput source(std::move(head), input);
        return DecodeContainer(out, input, [&](TStream& writer) { return DecodePayload(source, writer); });
    }
    // Anything else is mapped where it can be, else read (a pipe's size
    // tells whether it is a container); either way the decoder's spare
    // bytes follow it.
    const MappedInput mapped(in, payload::kSpareInputBytes);
    if (mapped.Mapped()) return DecodeFromMemory(out, input, mapped.Data(), mapped.Size(), fromGiven);
    ByteVector read = ReadToEnd(input, RequirePackableSize, std::move(head));
    const std::size_t size = read.size();
    read.resize(size + payload::kSpareInputBytes, 0);
    return DecodeFromMemory(out, input, read.data(), size, fromGiven);
}

// The build written to `out`, from the file `in` with `head` read. A
// failure names the file it is about where it is raised; any other is the
// input's (the caller names it).
std::uint64_t UnpackFile(CommandContext& c, const std::string& in, const std::string& out, const std::string& from,
                         InputFile& input, ByteVector head) {
    if (!publish::MayBeProgram(head)) return UnpackContainer(in, out, input, std::move(head), !from.empty());
    ByteVector image = ReadToEnd(input, RequirePackableSize, std::move(head));
    if (!HasPeHeaders(image)) {
        // A container whose signature happens to be the DOS header's, or
        // nothing the packer unpacks.
        const std::size_t size = image.size();
        image.resize(size + payload::kSpareInputBytes, 0);
        return DecodeFromMemory(out, input, image.data(), size, !from.empty());
    }
    const SetupContents contents = ReadSetupOrStub(image);
    RequirePayload(contents);
    if (from.empty() || !contents.hasPatchSet) {
        if (!from.empty()) throw Exception(packer_msg::kFromNeedsPatches);
        if (!contents.hasContainer) throw Exception(packer_msg::kNoWholeBuild);
        return DecodeInto(out, [&](TStream& writer) {
            publish::BuildDigest build;
            RequireIntactPayload(DecodeCarried(contents, writer, build));
        });
    }
    payload::PatchSet set;
    RequireIntactPayload(publish::ReadCarriedPatchSet(contents, set));
    const ByteVector old = AboutFile(from, [&] { return ReadWholeFile(from, RequirePackableSize); });
    const int index = publish::BaseIndex(set, old);
    if (index < 0) throw FileFailure(from, FormatText(packer_msg::kNotABase, in));
    ByteVector fresh;
    RequireIntactPayload(publish::RebuildFromBase(set, contents, std::size_t(index), old, fresh));
    WriteOutputs(c, {{out, fresh}});
    return fresh.size();
}

}  // namespace

void Unpack(CommandContext& c, const std::string& in, const std::string& out, const std::string& from, bool force) {
    std::vector<Named> inputs = {Identify(in)};
    if (!from.empty()) inputs.push_back(Identify(from));
    RequireDistinct(inputs, {Identify(out)});
    RequireReplaceable(out, force, {publish::FileKind::kProgram, publish::FileKind::kOther}, packer_msg::kKindBuild);
    const std::uint64_t size = AboutFile(in, [&] {
        InputFile input(in);
        ByteVector head(payload::kHeaderSize);
        head.resize(input.Read(head.data(), head.size()));
        input.Check();
        return UnpackFile(c, in, out, from, input, std::move(head));
    });
    if (from.empty())
        c.out << FormatText(packer_msg::kUnpackSummary, out, Grouped(size), in);
    else
        c.out << FormatText(packer_msg::kUnpackSummaryFrom, out, Grouped(size), in, from);
}

}  // namespace packer
