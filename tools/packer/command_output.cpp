// Writing the commands' outputs.
#include "command_output.h"

#include <memory>

#include "background_writer.h"
#include "os_messages.h"

void WriteOutputs(CommandContext& c, const std::vector<std::pair<std::string, ByteVector>>& outputs) {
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
