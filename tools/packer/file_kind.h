// What a file is, told by its contents: a payload container, a SETUP.exe,
// another Windows program (or DLL), or something else. The packer refuses
// outputs that look like a mistake by this, and info, verify and unpack
// take their inputs by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_system.h"

enum class FileKind { kOther, kContainer, kSetup, kProgram };

// A container's header: the signature "OV", its unused bytes zero, lengths
// not negative. Whether the file holds the token stream it claims is
// ContainerFits.
bool HasContainerHeader(const std::uint8_t* bytes, std::size_t size);
// The header's token stream lies within `size` bytes.
bool ContainerFits(const std::uint8_t* bytes, std::size_t size);

// Whether a file starting with `start` may be a Windows program: only a
// file that begins with the DOS header's signature can have MZ/PE headers
// (HasPeHeaders), so only such a file is worth reading whole to tell.
bool MayBeProgram(const ByteVector& start);

// A SETUP.exe carries the payload resources; a program has MZ/PE headers.
FileKind KindOf(const ByteVector& bytes);

// The kind of an existing file: its start is read, and the whole of it
// when it is a PE image. Throws FileError.
FileKind KindOfFile(const std::string& path);
