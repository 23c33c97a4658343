// The pack, unpack, info and setup commands over files. Each step names the
// file it works on, so a failure reports that file with the exception's
// message. Outputs replace their targets only when complete, and no output
// may be one of the inputs or another output.
#include "cli.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "encoder.h"
#include "exceptions.h"
#include "file_stream.h"
#include "file_system.h"
#include "messages.h"
#include "payload_format.h"
#include "setup_image.h"
#include "unpack_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUsage =
    "usage: packer pack IN OUT [--checksum SUMFILE]   pack IN into the container OUT\n"
    "       packer unpack IN OUT                      decode the container IN into OUT\n"
    "       packer info IN                            show the container header of IN\n"
    "       packer setup PAYLOAD OUT [--stub STUB]    make the SETUP.exe OUT carrying PAYLOAD\n";

constexpr const char* kDefaultStub = "setup-stub.exe";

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
void RequireDistinct(const std::vector<Named>& inputs, const std::vector<Named>& outputs, std::string& file) {
    for (const Named& in : inputs) {
        file = in.path;
        if (in.id.directory) throw EFOpenError(packer_msg::kDirectory);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Named& out = outputs[i];
        file = out.path;
        if (out.id.exists && !out.id.regular) throw EFCreateError(packer_msg::kNotRegularOutput);
        for (const Named& in : inputs)
            if (SameFile(out, in)) throw EFCreateError(FormatMessage1(packer_msg::kSameFile, in.path));
        for (std::size_t j = 0; j < i; ++j)
            if (SameFile(out, outputs[j])) throw EFCreateError(FormatMessage1(packer_msg::kSameFile, outputs[j].path));
    }
}

// A whole input, read to its end (a pipe's size is not known beforehand).
Bytes ReadInput(const std::string& path) {
    TFileStream file(path, fmOpenRead);
    const bool regular = IdentifyFile(path).regular;
    const std::int64_t size = regular ? file.Size() : 0;
    if (size < 0) throw EReadError(msg::kReadError);
    RequirePackableSize(std::uint64_t(size));
    // Room for the whole file and the read that finds its end, so a regular
    // file is never moved while it is read (nor when a decoder's spare bytes
    // are added).
    constexpr std::size_t kChunk = 1 << 20;
    Bytes bytes;
    bytes.reserve(std::size_t(size) + kChunk);
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        const std::size_t got = file.Read(bytes.data() + at, kChunk);
        bytes.resize(at + got);
        if (got < kChunk) break;
        RequirePackableSize(bytes.size());
    }
    RequirePackableSize(bytes.size());
    if (regular && bytes.size() != std::uint64_t(size)) throw EReadError(msg::kReadError);
    return bytes;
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

class Command {
public:
    Command(std::ostream& out, std::ostream& err, bool showProgress)
        : out_(out), err_(err), showProgress_(showProgress) {}

    void Pack(const std::string& in, const std::string& out, const std::string* sum) {
        std::vector<Named> outputs = {Identify(out)};
        if (sum) outputs.push_back(Identify(*sum));
        RequireDistinct({Identify(in)}, outputs, file_);
        file_ = in;
        const Bytes data = ReadInput(in);
        if (data.empty()) throw Exception(packer_msg::kEmptyInput);
        const Bytes container = Packed(in, data);
        if (!sum) return Output({{out, container}});
        const auto record = MakeChecksumRecord(data.data(), data.size());
        Output({{out, container}, {*sum, Bytes(record.begin(), record.end())}});
    }

    void Unpack(const std::string& in, const std::string& out) {
        RequireDistinct({Identify(in)}, {Identify(out)}, file_);
        file_ = in;
        // The container is mapped where it can be, else read; either way
        // the decoder's spare bytes follow it.
        const MappedInput mapped(in, payload::kSpareInputBytes);
        Bytes read;
        if (!mapped.Mapped()) {
            read = ReadInput(in);
            read.resize(read.size() + payload::kSpareInputBytes, 0);
        }
        const std::uint8_t* container = mapped.Mapped() ? mapped.Data() : read.data();
        const std::size_t size = mapped.Mapped() ? mapped.Size() : read.size() - payload::kSpareInputBytes;
        file_ = out;
        OutputFile destination(out);
        file_ = in;  // a decoding failure is the container's fault
        try {
            UnpackContainer(container, size, destination);
        } catch (const EWriteError&) {
            file_ = out;
            throw;
        }
        file_ = out;
        destination.Commit();
    }

    void Setup(const std::string& payload, const std::string& out, const std::string& stub) {
        RequireDistinct({Identify(payload), Identify(stub)}, {Identify(out)}, file_);
        file_ = payload;
        const Bytes data = ReadInput(payload);
        if (data.empty()) throw Exception(packer_msg::kEmptyInput);
        if (!IsWindowsProgram(data))
            throw Exception(HasPeHeaders(data) ? packer_msg::kNotProgram : packer_msg::kNotExecutable);
        file_ = stub;
        const Bytes stubImage = ReadInput(stub);
        MakeSetupImage(stubImage, {}, {});  // a stub that cannot serve fails before the packing
        const Bytes container = Packed(payload, data);
        const auto record = MakeChecksumRecord(data.data(), data.size());
        file_ = stub;
        const Bytes image = MakeSetupImage(stubImage, container, Bytes(record.begin(), record.end()));
        Output({{out, image}});
    }

    void Info(const std::string& in) {
        file_ = in;
        TFileStream file(in, fmOpenRead);
        std::uint8_t headerBytes[payload::kHeaderSize];
        file.ReadBuffer(headerBytes, sizeof headerBytes);
        const payload::Header header = payload::Header::Read(headerBytes);
        const std::int32_t n = header.tokenStreamLength;
        const std::int32_t l = header.decodedLength;
        out_ << "signature    " << Printable(header.signature[0]) << Printable(header.signature[1]) << '\n'
             << "token stream " << n << " bytes\n"
             << "decoded      " << l << " bytes\n"
             << "file         " << file.Size() << " bytes\n";
        if (l > 0) {
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2f%%", 100.0 * (double(n) + payload::kHeaderSize) / double(l));
            out_ << "ratio        " << ratio << " (container / decoded)\n";
        }
    }

    void Fail(const std::string& cause) { err_ << "packer: " << file_ << ": " << cause << '\n'; }

private:
    Bytes Packed(const std::string& in, const Bytes& data) {
        ProgressLine line(err_, "packing " + in);
        ProgressFn progress;
        if (showProgress_) progress = [&line](double done) { line.Update(done); };
        return PackContainer(data.data(), data.size(), progress);
    }

    // Writes every output to its temporary file, then puts them in place.
    void Output(const std::vector<std::pair<std::string, Bytes>>& outputs) {
        std::vector<std::unique_ptr<OutputFile>> files;
        for (const auto& [path, bytes] : outputs) {
            file_ = path;
            files.push_back(std::make_unique<OutputFile>(path));
            files.back()->WriteBuffer(bytes.data(), bytes.size());
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            file_ = outputs[i].first;
            files[i]->Commit();
        }
    }

    static std::string Printable(std::uint8_t c) {
        if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        return hex;
    }

    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    std::string file_;
};

}  // namespace

int RunPacker(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool showProgress) {
    const std::size_t argc = args.size();
    const std::string verb = argc > 0 ? args[0] : "";
    const bool pack = verb == "pack" && (argc == 3 || (argc == 5 && args[3] == "--checksum"));
    const bool unpack = verb == "unpack" && argc == 3;
    const bool info = verb == "info" && argc == 2;
    const bool setup = verb == "setup" && (argc == 3 || (argc == 5 && args[3] == "--stub"));
    if (!pack && !unpack && !info && !setup) {
        err << kUsage;
        return 2;
    }

    Command command(out, err, showProgress);
    try {
        if (pack) command.Pack(args[1], args[2], argc == 5 ? &args[4] : nullptr);
        if (unpack) command.Unpack(args[1], args[2]);
        if (info) command.Info(args[1]);
        if (setup) {
            const std::string stub = argc == 5 ? args[4] : OwnExecutableDir() + "/" + kDefaultStub;
            command.Setup(args[1], args[2], stub);
        }
        return 0;
    } catch (const Exception& e) {
        command.Fail(e.Message());
    } catch (const std::bad_alloc&) {
        command.Fail("not enough memory");
    } catch (const std::exception& e) {
        command.Fail(e.what());
    }
    return 1;
}
