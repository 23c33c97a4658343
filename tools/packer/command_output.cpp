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

void DecodeInto(CommandContext& c, const std::string& in, const std::string& out,
                const std::function<void(TStream&)>& decode) {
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
        throw Exception(packer_os_msg::kCannotWrite);
    }
    c.file = out;
    destination.Commit();
}
