// Telling containers, SETUP.exe files and programs apart by their bytes.
#include "file_kind.h"

#include "encoder.h"
#include "payload_format.h"
#include "setup_contents.h"

bool HasContainerHeader(const std::uint8_t* bytes, std::size_t size) {
    if (size < std::size_t(payload::kHeaderSize)) return false;
    const payload::Header header = payload::Header::Read(bytes);
    return header.signature[0] == payload::kSignature[0] && header.signature[1] == payload::kSignature[1] &&
           bytes[12] == 0 && bytes[13] == 0 && bytes[14] == 0 && bytes[15] == 0 && header.tokenStreamLength >= 0 &&
           header.decodedLength >= 0;
}

bool ContainerFits(const std::uint8_t* bytes, std::size_t size) {
    return HasContainerHeader(bytes, size) &&
           std::uint64_t(payload::Header::Read(bytes).tokenStreamLength) <= size - payload::kHeaderSize;
}

bool MayBeProgram(const ByteVector& start) { return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z'; }

FileKind KindOf(const ByteVector& bytes) {
    if (HasContainerHeader(bytes.data(), bytes.size())) return FileKind::kContainer;
    if (!HasPeHeaders(bytes)) return FileKind::kOther;
    return IsSetupImage(bytes) ? FileKind::kSetup : FileKind::kProgram;
}

FileKind KindOfFile(const std::string& path) {
    const ByteVector start = ReadFileStart(path, 4096);
    if (MayBeProgram(start)) return KindOf(ReadWholeFile(path, RequirePackableSize));
    return KindOf(start);
}
