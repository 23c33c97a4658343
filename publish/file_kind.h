// What a file is, told by its contents: a payload container (by
// container_fit.h's rule), a SETUP.exe, another Windows program (or DLL),
// or something else. A Windows program (MZ/PE headers) is told as one
// before it is read as a container. The packer refuses outputs that look
// like a mistake by this, and info, verify and unpack take their inputs by
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup_contents.h"

namespace publish {

enum class FileKind { kOther, kContainer, kSetup, kProgram };

// Whether a file starting with `start` may be a Windows program: only a
// file that begins with the DOS header's signature can have MZ/PE headers
// (HasPeHeaders), so only such a file is worth reading whole to tell.
bool MayBeProgram(const std::vector<std::uint8_t>& start);

// The kind of a whole file's bytes: a SETUP.exe carries the payload
// resources, a program has MZ/PE headers; a container is one by
// container_fit.h's rule, or a damaged one.
FileKind KindOf(const std::vector<std::uint8_t>& bytes);

// The kind of a file of `size` bytes that may not be a program
// (MayBeProgram), by its first bytes head[0, headSize): a container or
// another file.
FileKind KindOfStart(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// What a Windows image is, its `contents` read (ReadImageContents): a
// SETUP.exe (it carries a payload), a SETUP stub (a program with the forms
// and no payload), or another program or a DLL (or driver).
enum class ImageKind { kSetup, kStub, kProgram, kDll };
ImageKind KindOfImage(const PeBytes& image, const SetupContents& contents);

}  // namespace publish
