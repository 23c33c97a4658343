// Refusing, in the packer's words, an image that is not a SETUP.exe or a
// SETUP stub (file_kind.h tells which it is).
#include "setup_file.h"

#include "exceptions.h"
#include "file_kind.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

SetupContents ReadSetupOrStub(const ByteVector& image) {
    SetupContents contents;
    try {
        contents = ReadImageContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatText(packer_msg::kNeitherBecause, e.Message()));
    }
    switch (publish::KindOfImage(image, contents)) {
    case publish::ImageKind::kSetup:
    case publish::ImageKind::kStub:
        return contents;
    case publish::ImageKind::kProgram:
        throw Exception(FormatText(packer_msg::kIsOtherProgram, packer_msg::kKindProgram));
    case publish::ImageKind::kDll:
        break;
    }
    throw Exception(FormatText(packer_msg::kIsOtherProgram, packer_msg::kKindDll));
}

void RequirePayload(const SetupContents& contents) {
    if (!contents.HasPayload()) throw Exception(packer_msg::kIsStub);
}

}  // namespace packer
