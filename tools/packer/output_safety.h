// The rules that keep the packer from destroying a file, checked before
// anything is written: no output may be an input or another output (the
// same file, whatever the paths), an input may not be a folder nor an
// output something other than a regular file, and an existing output that
// looks like a mistake (read-only, or of another kind than the command
// writes there; file_kind.h) is left alone unless --force.
#pragma once

#include <string>
#include <vector>

#include "command_context.h"
#include "file_kind.h"
#include "file_system.h"

namespace packer {

// A path given on the command line with the file it names.
struct Named {
    std::string path;
    FileIdentity id;
};

Named Identify(const std::string& path);

// Refuses, before anything is written, an input that is a folder, an output
// that is not a regular file or whose folder does not exist, and any output
// that is an input or another output. A failure names its file.
void RequireDistinct(const std::vector<Named>& inputs, const std::vector<Named>& outputs);

// Refuses to replace an existing output that is read-only or of none of the
// `replaced` kinds, unless `force`. `writes` names what the command writes
// there ("a SETUP.exe"), for an existing file of no kind (FileKind::kOther)
// that it refuses.
void RequireReplaceable(const std::string& path, bool force, std::vector<publish::FileKind> replaced,
                        const char* writes);

}  // namespace packer
