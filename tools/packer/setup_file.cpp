// Telling a SETUP.exe and a SETUP stub from other programs.
#include "setup_file.h"

#include "exceptions.h"
#include "message_format.h"
#include "messages.h"
#include "setup_image.h"

SetupContents ReadSetupOrStub(const ByteVector& image) {
    SetupContents contents;
    try {
        contents = ReadImageContents(image);
    } catch (const PeError& e) {
        throw Exception(FormatText(packer_msg::kNeitherBecause, e.Message()));
    }
    const bool program = IsWindowsProgram(image);
    if (contents.HasPayload() || (contents.hasForms && program)) return contents;
    throw Exception(FormatText(packer_msg::kIsOtherProgram, program ? packer_msg::kKindProgram : packer_msg::kKindDll));
}

void RequirePayload(const SetupContents& contents) {
    if (!contents.HasPayload()) throw Exception(packer_msg::kIsStub);
}
