// Naming the kinds of file.
#include "file_kind_text.h"

#include "messages.h"

const char* KindName(FileKind kind) {
    switch (kind) {
    case FileKind::kContainer:
        return packer_msg::kKindContainer;
    case FileKind::kSetup:
        return packer_msg::kKindSetup;
    case FileKind::kProgram:
        return packer_msg::kKindProgram;
    case FileKind::kOther:
        break;
    }
    return "";
}
