// Writing the commands' outputs.
#include "command_output.h"

#include <algorithm>
#include <memory>

#include "background_writer.h"
#include "message_format.h"
#include "messages.h"
#include "os_messages.h"

void WriteOutputs(CommandContext& c, const std::vector<std::pair<std::string, ByteVector>>& outputs) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;  // bytes written between progress reports
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto& [path, bytes] : outputs) {
        c.file = path;
        c.progress.Begin(FormatText(packer_msg::kWritingLabel, {ShortPath(path)}));
        files.push_back(std::make_unique<OutputFile>(path));
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            const std::size_t piece = std::min(kPiece, bytes.size() - at);
            files.back()->Write(bytes.data() + at, piece);  // after a failure, writes nothing
            c.progress.Share(double(at + piece) / double(bytes.size()));
        }
        files.back()->Check();
    }
    // The last line stays open while the outputs reach the disk.
    for (std::size_t i = 0; i < files.size(); ++i) {
        c.file = outputs[i].first;
        files[i]->Commit();
    }
    c.progress.End();
}

namespace {

// Counts what it hands on.
class CountingStream : public TStream {
public:
    explicit CountingStream(TStream& next) : next_(next) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const std::size_t taken = next_.Write(buffer, count);
        count_ += taken;
        return taken;
    }
    std::uint64_t Count() const { return count_; }

private:
    TStream& next_;
    std::uint64_t count_ = 0;
};

}  // namespace

std::uint64_t DecodeInto(CommandContext& c, const std::string& in, const std::string& out,
                         const std::function<void(TStream&)>& decode) {
    c.file = out;
    OutputFile destination(out);
    c.file = in;
    std::uint64_t written = 0;
    try {
        TBackgroundWriter writer(destination);
        CountingStream counted(writer);
        decode(counted);
        writer.Finish();
        written = counted.Count();
    } catch (const EWriteError&) {
        c.file = out;
        destination.Check();
        throw Exception(packer_os_msg::kCannotWrite);
    }
    c.file = out;
    destination.Commit();
    return written;
}
