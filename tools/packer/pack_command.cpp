// pack: a file into the container OUT and, with --checksum, its integrity
// record into SUMFILE. Ends with one line: the container and its size.
#include "command_context.h"
#include "command_output.h"
#include "message_format.h"
#include "messages.h"
#include "output_safety.h"
#include "progress.h"
#include "setup_recipe.h"

namespace packer {

// Every check runs before the input is read, and nothing is written until the container is made. A
// refusal therefore leaves every output as it was.
void Pack(CommandContext& c, const std::string& in, const std::string& out, const std::string* sum, bool force) {
    std::vector<Named> outputs = {Identify(out)};
    if (sum) outputs.push_back(Identify(*sum));
    RequireDistinct({Identify(in)}, outputs);
    // An existing OUT may be replaced only when it is a container or a file of no kind. An
    // existing SUMFILE may be replaced only when it is of no kind. Both rules are lifted by force.
    RequireReplaceable(out, force, {publish::FileKind::kContainer, publish::FileKind::kOther},
                       packer_msg::kKindContainer);
    if (sum) RequireReplaceable(*sum, force, {publish::FileKind::kOther}, packer_msg::kKindRecord);
    const ByteVector data = AboutFile(in, [&] { return ReadShowingProgress(c, in, RequirePackableSize); });
    // The input is read first and then found empty. An empty file is refused here, before any
    // packing.
    if (data.empty()) throw FileFailure(in, packer_msg::kEmptyInput);
    const publish::PackedBuild packed = AboutFile(in, [&] { return publish::PackBuild(data, PackLines(c, in)); });
    const ByteVector& container = packed.container;
    // Progress is ended before WriteOutputs runs and before the summary line is printed.
    c.progress.End();
    if (!sum) {
        WriteOutputs(c, {{out, container}});
        c.out << FormatText(packer_msg::kPackSummary, out, Grouped(container.size()), in, Grouped(data.size()));
        return;
    }
    // The container and its record go to WriteOutputs in a single call.
    WriteOutputs(c, {{out, container}, {*sum, packed.record}});
    c.out << FormatText(packer_msg::kPackSummaryChecksum, out, Grouped(container.size()), in, Grouped(data.size()),
                        *sum);
}

}  // namespace packer
