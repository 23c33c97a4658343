// Telling containers, SETUP.exe files and programs apart by their bytes.
#include "file_kind.h"

#include "encoder.h"
#include "messages.h"
#include "payload_format.h"
#include "setup_contents.h"

namespace {

// This is how many bytes of an existing file are read to judge it before deciding whether to read
// the whole file.
constexpr std::size_t kStartRead = 4096;

// A damaged container counts here as kContainer, because only kNone is kOther.
FileKind KindOfStart(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    return FitAsContainer(head, headSize, size) == ContainerFit::kNone ? FileKind::kOther : FileKind::kContainer;
}

}  // namespace

bool HasContainerMarks(const std::uint8_t* head, std::size_t size) {
    // The size test comes first, so bytes 12 to 15 are read only when a whole header is present.
    return size >= std::size_t(payload::kHeaderSize) && head[0] == payload::kSignature[0] &&
           head[1] == payload::kSignature[1] && head[12] == 0 && head[13] == 0 && head[14] == 0 && head[15] == 0;
}

// The subtraction runs only once size is known to hold a header. With a 16-byte header, n = 100
// fits a 116-byte file but not a 115-byte one.
bool TokenStreamFits(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    if (headSize < std::size_t(payload::kHeaderSize) || size < std::uint64_t(payload::kHeaderSize)) return false;
    const std::int32_t n = payload::Header::Read(head).tokenStreamLength;
    return n >= 0 && std::uint64_t(n) <= size - payload::kHeaderSize;
}

ContainerFit FitAsContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    const bool marked = HasContainerMarks(head, headSize);
    if (!TokenStreamFits(head, headSize, size)) return marked ? ContainerFit::kDamaged : ContainerFit::kNone;
    const std::int32_t n = payload::Header::Read(head).tokenStreamLength;
    // n must be above zero, so an unmarked 16-byte file with n = 0 is not taken. An unmarked file
    // with n = 20 is a container at 36 bytes but not at 40.
    const bool endsTheFile = n > 0 && std::uint64_t(payload::kHeaderSize) + std::uint64_t(n) == size;
    return marked || endsTheFile ? ContainerFit::kContainer : ContainerFit::kNone;
}

bool MayBeProgram(const ByteVector& start) { return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z'; }

FileKind KindOf(const ByteVector& bytes) {
    if (HasPeHeaders(bytes)) return IsSetupImage(bytes) ? FileKind::kSetup : FileKind::kProgram;
    return KindOfStart(bytes.data(), bytes.size(), bytes.size());
}

FileKind KindOfFile(const std::string& path) {
    InputFile file(path);
    ByteVector start(kStartRead);
    start.resize(file.Read(start.data(), start.size()));
    file.Check();
    // The size comes from the file only when it is regular. For a pipe, the bytes actually read
    // stand as its size.
    if (MayBeProgram(start)) return KindOf(ReadToEnd(file, RequirePackableSize, std::move(start)));
    return KindOfStart(start.data(), start.size(), file.Regular() ? file.Size() : start.size());
}

// kOther breaks out of the switch to the empty string.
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
