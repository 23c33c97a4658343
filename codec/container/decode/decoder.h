// Decoding of one payload container from a source stream into a destination
// stream, or from memory.
#pragma once

#include <cstddef>
#include <cstdint>

class TStream;

// Reads the container from source (16-byte header, then the token stream) and
// writes the decoded bytes to destination: once 2 MiB are pending, blocks of
// 1 MiB, then one last write of the rest. Raises EReadError when the source
// is short or the container is malformed, EWriteError when the destination
// takes fewer bytes than asked.
void DecodePayload(TStream& source, TStream& destination);

// The same for a container already in memory, container[0, size), without
// copying its token stream: the memory must go on for kSpareInputBytes
// (payload_format.h) readable bytes after it, whose values never matter.
// Raises EReadError where DecodePayload's reads would fall short.
void DecodePayloadFromMemory(const std::uint8_t* container, std::size_t size, TStream& destination);
