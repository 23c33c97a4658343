// Telling containers, SETUP.exe files and programs apart by their bytes.
#include "file_kind.h"

#include "container_fit.h"
#include "setup_image.h"

namespace publish {

bool MayBeProgram(const std::vector<std::uint8_t>& start) {
    // Only the first two bytes are looked at; a start shorter than two bytes is never a program.
    return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
}

FileKind KindOfStart(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    // A damaged container is reported as kContainer too.
    return FitAsContainer(head, headSize, size) == ContainerFit::kNone ? FileKind::kOther : FileKind::kContainer;
}

FileKind KindOf(const std::vector<std::uint8_t>& bytes) {
    // PE headers are checked first, so a program is never taken for a container.
    if (HasPeHeaders(bytes)) return IsSetupImage(bytes) ? FileKind::kSetup : FileKind::kProgram;
    return KindOfStart(bytes.data(), bytes.size(), bytes.size());
}

ImageKind KindOfImage(const PeBytes& image, const SetupContents& contents) {
    // A payload makes the image a SETUP.exe even when it also has the forms.
    if (contents.HasPayload()) return ImageKind::kSetup;
    const bool program = IsWindowsProgram(image);
    // Forms without a Windows program still give kDll.
    if (contents.hasForms && program) return ImageKind::kStub;
    return program ? ImageKind::kProgram : ImageKind::kDll;
}

}  // namespace publish
