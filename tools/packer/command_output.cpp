// Writing the commands' outputs.
#include "command_output.h"

#include <algorithm>
#include <memory>

#include "background_writer.h"
#include "counting_stream.h"
#include "message_format.h"
#include "messages.h"
#include "os_messages.h"

namespace packer {

// Each output goes to its own OutputFile in pieces, with the progress share reported after each
// piece. Check raises any write failure under AboutFile, which names that path. Commit runs only
// after every output has been written and checked, so a failure in any of them reaches no Commit.
void WriteOutputs(CommandContext& c, const std::vector<std::pair<std::string, ByteVector>>& outputs) {
    // A 2.5 MiB output is written as pieces at 0, 1 MiB and 2 MiB, the last one 0.5 MiB long, and
    // the shares reported are 0.4, 0.8 and 1.0.
    constexpr std::size_t kPiece = std::size_t(1) << 20;  // bytes written between progress reports
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto& [path, bytes] : outputs) {
        // The init-captures give the structured bindings new names so the lambda can use them. An
        // empty output runs no pieces and reports no share, so nothing is divided by zero.
        AboutFile(path, [&, &path = path, &bytes = bytes] {
            c.progress.Begin(FormatText(packer_msg::kWritingLabel, ShortPath(path)));
            files.push_back(std::make_unique<OutputFile>(path));
            for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
                const std::size_t piece = std::min(kPiece, bytes.size() - at);
                files.back()->Write(bytes.data() + at, piece);  // after a failure, writes nothing
                c.progress.Share(double(at + piece) / double(bytes.size()));
            }
            files.back()->Check();
        });
    }
    // The last line stays open while the outputs reach the disk.
    for (std::size_t i = 0; i < files.size(); ++i) AboutFile(outputs[i].first, [&] { files[i]->Commit(); });
    c.progress.End();
}

std::uint64_t DecodeInto(const std::string& out, const std::function<void(TStream&)>& decode) {
    const auto destination = AboutFile(out, [&] { return std::make_unique<OutputFile>(out); });
    std::uint64_t written = 0;
    try {
        // The writer lives inside the try, so it is destroyed before the handler looks at
        // destination.
        TBackgroundWriter writer(*destination);
        payload::TCountingStream counted(&writer);
        decode(counted);
        // Finish comes before Length so that the count covers everything that reached the writer.
        writer.Finish();
        written = counted.Length();
    } catch (const EWriteError&) {
        AboutFile(out, [&] {
            destination->Check();
            throw Exception(packer_os_msg::kCannotWrite);
        });
    }
    AboutFile(out, [&] { destination->Commit(); });
    return written;
}

}  // namespace packer
