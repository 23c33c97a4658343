// Naming the kinds of file.
#include "file_kind_text.h"

#include "messages.h"

namespace packer {

// Each publish::FileKind maps to its message text. kOther leaves the switch and gets the empty
// string returned after it.
const char* KindName(publish::FileKind kind) {
    switch (kind) {
    case publish::FileKind::kContainer:
        return packer_msg::kKindContainer;
    case publish::FileKind::kSetup:
        return packer_msg::kKindSetup;
    case publish::FileKind::kProgram:
        return packer_msg::kKindProgram;
    case publish::FileKind::kOther:
        break;
    }
    return "";
}

}  // namespace packer
