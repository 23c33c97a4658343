// The packer's long steps, reading its inputs, packing, patching and
// writing its outputs, each shown on its progress line (progress_lines.h).
// The encoders are called by the commands; these only show their reports.
#pragma once

#include <string>
#include <vector>

#include "command_context.h"
#include "encoder.h"
#include "file_system.h"
#include "patch_set_making.h"

namespace packer {

// The whole input `path`, read to its end (ReadWholeFile).
ByteVector ReadShowingProgress(CommandContext& c, const std::string& path, SizeCheck check);

// The lines of packing the input named `in`: the encoder's report
// (PackContainer's progress). The caller ends the last line
// (c.progress.End()) once the encoder returns.
ProgressFn PackLines(CommandContext& c, const std::string& in);

// The lines of patching from each of `from` (the bases' paths, in the
// order given to MakePatchSet), ended as above.
publish::BaseProgressFn PatchLines(CommandContext& c, const std::vector<std::string>& from);

}  // namespace packer
