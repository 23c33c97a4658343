// What a file is, told by its contents: a payload container, a SETUP.exe,
// another Windows program (or DLL), or something else. The packer refuses
// outputs that look like a mistake by this, and info, verify and unpack
// take their inputs by it.
//
// A file is a container when the updater's decoder would decode it and it
// is recognisably one (README, "The packer"): its 16-byte header says a
// token stream of N >= 0 bytes that the file holds (16 + N <= its size),
// and either it carries the marks the packer writes, the signature "OV"
// and bytes 12 to 15 zero, or its token stream is not empty and ends
// exactly at the file's end. The decoder examines neither the signature
// nor bytes 2, 3 and 12 to 15, so a container may hold anything there, and
// a negative decoded length decodes to nothing. A file with the marks whose
// token stream the file does not hold is a damaged container. A Windows
// program (MZ/PE headers) is told as one before any of this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_system.h"

enum class FileKind { kOther, kContainer, kSetup, kProgram };

// The marks the packer writes in a container's header: the signature "OV"
// and bytes 12 to 15 zero. `head` holds the file's first `size` bytes.
bool HasContainerMarks(const std::uint8_t* head, std::size_t size);

// The decoder's own condition: a header whose token stream of N >= 0 bytes
// lies within `size` bytes (what a SETUP.exe's payload must meet).
bool TokenStreamFits(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// How a file of `size` bytes starting with head[0, headSize) reads as a
// container, by the rule above.
enum class ContainerFit { kNone, kContainer, kDamaged };
ContainerFit FitAsContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// Whether a file starting with `start` may be a Windows program: only a
// file that begins with the DOS header's signature can have MZ/PE headers
// (HasPeHeaders), so only such a file is worth reading whole to tell.
bool MayBeProgram(const ByteVector& start);

// The kind of a whole file's bytes: a SETUP.exe carries the payload
// resources, a program has MZ/PE headers; a container is one by the rule
// above, or a damaged one.
FileKind KindOf(const ByteVector& bytes);

// The kind of an existing file: its start is read, and the whole of it
// when it may be a program. Throws FileError.
FileKind KindOfFile(const std::string& path);

// The kind's name in messages ("a container"); kOther has none (empty).
const char* KindName(FileKind kind);
