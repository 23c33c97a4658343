// Telling containers by their header, and reading it as info shows it.
#include "container_fit.h"

#include <algorithm>

namespace publish {

namespace {

// Offset of bytes 2 and 3.
constexpr int kUnusedAt = 2;  // two bytes after the signature
// Offset of bytes 12 to 15, which run to the end of the header.
constexpr int kZeroAt = 12;   // four bytes after the lengths

}  // namespace

bool HasContainerMarks(const std::uint8_t* head, std::size_t size) {
    // The size test comes before any byte is read. Bytes 2, 3 and the lengths are not part of the
    // marks.
    return size >= std::size_t(payload::kHeaderSize) && head[0] == payload::kSignature[0] &&
           head[1] == payload::kSignature[1] &&
           std::all_of(head + kZeroAt, head + payload::kHeaderSize, [](std::uint8_t b) { return b == 0; });
}

bool TokenStreamFits(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    // A head or a file shorter than a header cannot hold a token stream.
    if (headSize < std::size_t(payload::kHeaderSize) || size < std::uint64_t(payload::kHeaderSize)) return false;
    const std::int32_t n = payload::Header::Read(head).tokenStreamLength;
    // A negative length never fits. Because size is at least kHeaderSize, the subtraction cannot
    // wrap. With a 16-byte header and a 116-byte file, N = 100 fits and N = 101 does not.
    return n >= 0 && std::uint64_t(n) <= size - payload::kHeaderSize;
}

ContainerFit FitAsContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size) {
    const bool marked = HasContainerMarks(head, headSize);
    // When the token stream does not fit, marks make the file damaged, and without marks it is not
    // a container.
    if (!TokenStreamFits(head, headSize, size)) return marked ? ContainerFit::kDamaged : ContainerFit::kNone;
    const std::int32_t n = payload::Header::Read(head).tokenStreamLength;
    // An unmarked file counts only when its non-empty token stream ends exactly at the file's end.
    // For example, with a 16-byte header, a 116-byte file needs N = 100; N = 0 never counts.
    const bool endsTheFile = n > 0 && std::uint64_t(payload::kHeaderSize) + std::uint64_t(n) == size;
    return marked || endsTheFile ? ContainerFit::kContainer : ContainerFit::kNone;
}

ContainerHeaderView ViewContainerHeader(const std::uint8_t* head, std::uint64_t size) {
    ContainerHeaderView view;
    view.header = payload::Header::Read(head);
    view.otherSignature =
        view.header.signature[0] != payload::kSignature[0] || view.header.signature[1] != payload::kSignature[1];
    std::copy(head + kUnusedAt, head + kUnusedAt + view.unused.size(), view.unused.begin());
    std::copy(head + kZeroAt, head + kZeroAt + view.zero.size(), view.zero.begin());
    const std::int64_t n = view.header.tokenStreamLength;
    // The length is widened to 64 bits so the sum cannot overflow. When the file does not hold the
    // stream, trailing stays 0.
    if (n >= 0 && size >= std::uint64_t(payload::kHeaderSize) + std::uint64_t(n))
        view.trailing = size - payload::kHeaderSize - std::uint64_t(n);
    return view;
}

}  // namespace publish
