// The kinds of file (file_kind.h) in the packer's words, each named one way
// in every message.
#pragma once

#include "file_kind.h"

namespace packer {

// The kind's name in messages ("a container"); kOther has none (empty).
const char* KindName(publish::FileKind kind);

}  // namespace packer
