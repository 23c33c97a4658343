// pack, unpack and setup over files. Each step names the file it works on,
// so a failure reports that file with the packer's message and the
// system's reason. Outputs replace their targets only when complete; no
// output may be one of the inputs or another output, and an existing
// output that looks like a mistake (a program, a SETUP.exe or a container
// where the command writes something else) is left alone unless --force.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "background_writer.h"
#include "banner_text.h"
#include "carried_build.h"
#include "command_context.h"
#include "decoder.h"
#include "encoder.h"
#include "file_kind.h"
#include "file_system.h"
#include "messages.h"
#include "os_error.h"
#include "patch_format.h"
#include "patch_payload.h"
#include "payload_format.h"
#include "setup_image.h"

namespace {

// A path given on the command line with the file it names.
struct Named {
    std::string path;
    FileIdentity id;
};

Named Identify(const std::string& path) { return {path, IdentifyFile(path)}; }

// The parent folder's identity, for outputs that do not exist yet.
FileIdentity ParentOf(const std::string& path) {
    auto parent = std::filesystem::u8path(path).parent_path();
    return IdentifyFile(parent.empty() ? "." : parent.u8string());
}

bool SameFile(const Named& a, const Named& b) {
    if (a.id.exists || b.id.exists)
        return a.id.exists && b.id.exists && a.id.device == b.id.device && a.id.index == b.id.index;
    // Neither exists: the same name in the same folder.
    const FileIdentity pa = ParentOf(a.path), pb = ParentOf(b.path);
    return pa.exists && pb.exists && pa.device == pb.device && pa.index == pb.index &&
           std::filesystem::u8path(a.path).filename() == std::filesystem::u8path(b.path).filename();
}

// Refuses, before anything is written, an input that is a folder, an output
// that is not a regular file, and any output that is an input or another output.
void RequireDistinct(CommandContext& c, const std::vector<Named>& inputs, const std::vector<Named>& outputs) {
    for (const Named& in : inputs) {
        c.file = in.path;
        if (in.id.directory) throw Exception(packer_msg::kDirectory);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Named& out = outputs[i];
        c.file = out.path;
        if (out.id.exists && !out.id.regular) throw Exception(packer_msg::kNotRegularOutput);
        for (const Named& in : inputs)
            if (SameFile(out, in)) throw Exception(FormatMessage1(packer_msg::kSameFile, in.path));
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(out, outputs[j])) throw Exception(FormatMessage1(packer_msg::kSameFile, outputs[j].path));
    }
}

// Refuses to replace an existing output of one of the `refused` kinds.
void RequireReplaceable(CommandContext& c, const std::string& path, bool force, std::vector<FileKind> refused) {
    const FileIdentity id = IdentifyFile(path);
    if (force || !id.exists || !id.regular) return;
    c.file = path;
    const FileKind kind = KindOfFile(path);
    for (FileKind k : refused) {
        if (k != kind) continue;
        if (kind == FileKind::kProgram) throw Exception(packer_msg::kOutputIsProgram);
        throw Exception(FormatMessage1(packer_msg::kOutputExists,
                                       kind == FileKind::kSetup ? packer_msg::kKindSetup : packer_msg::kKindContainer));
    }
}

// Percentages on one line of err, once the work has taken a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string label) : err_(err), label_(std::move(label)) {}
    ~ProgressLine() {
        if (shown_ >= 0) err_ << '\r' << std::string(label_.size() + 8, ' ') << '\r' << std::flush;
    }

    void Update(double done) {
        const int percent = int(done * 100);
        if (percent == shown_) return;
        if (shown_ < 0 && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        shown_ = percent;
        err_ << '\r' << label_ << ' ' << percent << '%' << std::flush;
    }

private:
    std::ostream& err_;
    std::string label_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int shown_ = -1;
};

Bytes Packed(CommandContext& c, const std::string& in, const Bytes& data) {
    ProgressLine line(c.err, packer_msg::kPackingLabel + in);
    ProgressFn progress;
    if (c.showProgress) progress = [&line](double done) { line.Update(done); };
    return PackContainer(data.data(), data.size(), progress);
}

// The patch set, with a progress line per base.
Bytes Patched(CommandContext& c, const Bytes& data, const std::vector<Bytes>& bases,
              const std::vector<std::string>& from) {
    std::unique_ptr<ProgressLine> line;
    std::size_t lineBase = 0;
    BaseProgressFn progress;
    if (c.showProgress)
        progress = [&](std::size_t base, double done) {
            if (!line || lineBase != base) {
                line.reset();
                line = std::make_unique<ProgressLine>(c.err, packer_msg::kPatchingLabel + from[base]);
                lineBase = base;
            }
            line->Update(done);
        };
    return MakePatchSet(data, bases, progress);
}

// Writes every output to its temporary file, then puts them in place.
void Output(CommandContext& c, const std::vector<std::pair<std::string, Bytes>>& outputs) {
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto& [path, bytes] : outputs) {
        c.file = path;
        files.push_back(std::make_unique<OutputFile>(path));
        files.back()->Write(bytes.data(), bytes.size());
        files.back()->Check();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        c.file = outputs[i].first;
        files[i]->Commit();
    }
}

// Decodes into `out` through a helper thread; a failure to write is the
// output's, with the system's reason, any other the input's.
template <typename Decode>
void DecodeInto(CommandContext& c, const std::string& in, const std::string& out, Decode decode) {
    c.file = out;
    OutputFile destination(out);
    c.file = in;
    try {
        TBackgroundWriter writer(destination);
        decode(writer);
        writer.Finish();
    } catch (const EWriteError&) {
        c.file = out;
        destination.Check();
        throw Exception(packer_msg::kCannotWrite);
    }
    c.file = out;
    destination.Commit();
}

// A stream of bytes already read followed by the rest of an input.
class ResumedInput : public TStream {
public:
    ResumedInput(Bytes start, InputFile& rest) : start_(std::move(start)), rest_(rest) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t fromStart = std::min(count, start_.size() - at_);
        std::copy(start_.begin() + std::ptrdiff_t(at_), start_.begin() + std::ptrdiff_t(at_ + fromStart),
                  static_cast<std::uint8_t*>(buffer));
        at_ += fromStart;
        return fromStart +
               (count > fromStart ? rest_.Read(static_cast<std::uint8_t*>(buffer) + fromStart, count - fromStart) : 0);
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    Bytes start_;
    std::size_t at_ = 0;
    InputFile& rest_;
};

void UnpackFromContainer(CommandContext& c, const std::string& in, const std::string& out, InputFile& input,
                         Bytes head) {
    const std::string claimed = std::to_string(payload::Header::Read(head.data()).tokenStreamLength);
    auto malformed = [&](auto&& decode) {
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
    Bytes read;
    if (!mapped.Mapped()) {
        read = ReadToEnd(input, std::move(head));
        read.resize(read.size() + payload::kSpareInputBytes, 0);
    }
    const std::uint8_t* container = mapped.Mapped() ? mapped.Data() : read.data();
    const std::size_t size = mapped.Mapped() ? mapped.Size() : read.size() - payload::kSpareInputBytes;
    if (!ContainerFits(container, size))
        throw Exception(FormatMessage1(FormatMessage1(packer_msg::kContainerShort, claimed).c_str(),
                                       std::to_string(size - payload::kHeaderSize)));
    malformed([&](TStream& writer) { DecodePayloadFromMemory(container, size, writer); });
}

}  // namespace

void Pack(CommandContext& c, const std::string& in, const std::string& out, const std::string* sum, bool force) {
    std::vector<Named> outputs = {Identify(out)};
    if (sum) outputs.push_back(Identify(*sum));
    RequireDistinct(c, {Identify(in)}, outputs);
    RequireReplaceable(c, out, force, {FileKind::kProgram, FileKind::kSetup});
    if (sum) RequireReplaceable(c, *sum, force, {FileKind::kProgram, FileKind::kSetup, FileKind::kContainer});
    c.file = in;
    const Bytes data = ReadWholeFile(in);
    if (data.empty()) throw Exception(packer_msg::kEmptyInput);
    const Bytes container = Packed(c, in, data);
    if (!sum) return Output(c, {{out, container}});
    const auto record = MakeChecksumRecord(data.data(), data.size());
    Output(c, {{out, container}, {*sum, Bytes(record.begin(), record.end())}});
}

void Unpack(CommandContext& c, const std::string& in, const std::string& out, const std::string& from, bool force) {
    std::vector<Named> inputs = {Identify(in)};
    if (!from.empty()) inputs.push_back(Identify(from));
    RequireDistinct(c, inputs, {Identify(out)});
    RequireReplaceable(c, out, force, {FileKind::kSetup, FileKind::kContainer});
    c.file = in;
    InputFile input(in);
    Bytes head(payload::kHeaderSize);
    head.resize(input.Read(head.data(), head.size()));
    input.Check();
    const bool container = HasContainerHeader(head.data(), head.size());
    if (container && from.empty()) return UnpackFromContainer(c, in, out, input, std::move(head));
    if (!container && (head.size() < 2 || head[0] != 'M' || head[1] != 'Z')) throw Exception(packer_msg::kNeither);
    if (container) throw Exception(packer_msg::kFromNeedsPatches);
    const Bytes image = ReadToEnd(input, std::move(head));
    SetupContents contents;
    try {
        contents = ReadSetupContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatMessage1(packer_msg::kNeitherBecause, e.Message()));
    }
    if (from.empty() || !contents.hasPatchSet) {
        if (!from.empty()) throw Exception(packer_msg::kFromNeedsPatches);
        if (!contents.hasContainer) throw Exception(packer_msg::kNoWholeBuild);
        return DecodeInto(c, in, out, [&](TStream& writer) { DecodeCarried(contents, writer); });
    }
    const payload::PatchSet set = ReadCarriedPatchSet(contents);
    c.file = from;
    const Bytes old = ReadWholeFile(from);
    const int index = BaseIndex(set, old);
    if (index < 0) throw Exception(FormatMessage1(packer_msg::kNotABase, in));
    c.file = in;
    const Bytes fresh = RebuildFromBase(set, contents, std::size_t(index), old);
    Output(c, {{out, fresh}});
}

namespace {

// A game build as setup takes it: not empty, not a SETUP.exe, a Windows
// program. `isSetup` is the refusal of a SETUP.exe.
void RequireGameBuild(const Bytes& data, const char* isSetup) {
    if (data.empty()) throw Exception(packer_msg::kEmptyInput);
    if (IsSetupImage(data)) throw Exception(isSetup);
    if (!IsWindowsProgram(data))
        throw Exception(HasPeHeaders(data) ? packer_msg::kNotProgram : packer_msg::kNotExecutable);
}

// The earlier builds a patch SETUP.exe patches from, read and refused
// before anything is written: each a game build of its own.
std::vector<Bytes> ReadBases(CommandContext& c, const std::string& payload, const Bytes& fresh,
                             const std::vector<std::string>& from) {
    if (!from.empty() && fresh.size() > patchfmt::kMaxSize) throw Exception(packer_msg::kBuildTooLarge);
    std::vector<Bytes> bases;
    for (const std::string& path : from) {
        c.file = path;
        Bytes old = ReadWholeFile(path);
        RequireGameBuild(old, packer_msg::kBaseIsSetup);
        if (old.size() > patchfmt::kMaxSize) throw Exception(packer_msg::kBuildTooLarge);
        if (old == fresh) throw Exception(FormatMessage1(packer_msg::kBaseIsNew, payload));
        for (std::size_t i = 0; i < bases.size(); ++i)
            if (old == bases[i]) throw Exception(FormatMessage1(packer_msg::kBaseTwice, from[i]));
        bases.push_back(std::move(old));
    }
    return bases;
}

}  // namespace

void Setup(CommandContext& c, const std::string& payload, const std::string& out, const std::string& stub,
           bool defaultStub, const std::vector<std::string>& from, bool full, bool force, const std::string& banner) {
    std::vector<Named> inputs = {Identify(payload), Identify(stub)};
    for (const std::string& base : from) inputs.push_back(Identify(base));
    if (!banner.empty()) inputs.push_back(Identify(banner));
    RequireDistinct(c, inputs, {Identify(out)});
    c.file = payload;
    const Bytes data = ReadWholeFile(payload);
    RequireGameBuild(data, packer_msg::kPayloadIsSetup);
    const std::vector<Bytes> bases = ReadBases(c, payload, data, from);
    c.file = banner;
    const Bytes bannerLines = banner.empty() ? Bytes() : BannerResourceOf(ReadWholeFile(banner));
    const Bytes* carriedBanner = banner.empty() ? nullptr : &bannerLines;
    RequireReplaceable(c, out, force, {FileKind::kProgram});
    c.file = stub;
    Bytes stubImage;
    try {
        stubImage = ReadWholeFile(stub);
    } catch (const FileError& e) {
        if (!defaultStub || !IsNotFoundError(e.Code())) throw;
        throw Exception(FormatMessage1(packer_msg::kStubNotFound, OsErrorText(e.Code())));
    }
    MakeSetupImage(stubImage, {}, {});  // a stub that cannot serve fails before the packing
    c.file = payload;
    const bool whole = bases.empty() || full;
    const Bytes container = whole ? Packed(c, payload, data) : Bytes();
    const Bytes set = bases.empty() ? Bytes() : Patched(c, data, bases, from);
    const auto record = MakeChecksumRecord(data.data(), data.size());
    const Bytes recordBytes(record.begin(), record.end());
    c.file = stub;
    const Bytes image =
        bases.empty() ? MakeSetupImage(stubImage, container, recordBytes, carriedBanner)
                      : MakePatchSetupImage(stubImage, set, recordBytes, whole ? &container : nullptr, carriedBanner);
    Output(c, {{out, image}});
    const BuildDigest digest = DigestOf(data);
    if (bases.empty()) {
        c.out << out << ": " << image.size() << packer_msg::kSummaryCarrying << digest.size << packer_msg::kSummaryCrc
              << CrcText(digest.crc32) << packer_msg::kSummarySha << digest.sha256 << '\n';
        return;
    }
    c.out << out << ": " << image.size() << packer_msg::kSummaryPatching << bases.size()
          << packer_msg::kSummaryPatchData << set.size();
    if (whole) c.out << packer_msg::kSummaryWhole << container.size();
    c.out << packer_msg::kSummaryTo << digest.size << packer_msg::kSummaryCrc << CrcText(digest.crc32)
          << packer_msg::kSummarySha << digest.sha256 << '\n';
}
