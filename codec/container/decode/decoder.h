// Decoding of one payload container from a source stream into a destination
// stream, or from memory.
#pragma once

#include <cstddef>
#include <cstdint>

class TStream;

// How a decoding ended: the whole decoded length written, or a container
// that is malformed (a negative or impossible token-stream length, a token
// that needs bytes past the token stream, a distance before the first
// decoded byte); then some of the decoded bytes may have been written.
enum class DecodeResult { kDecoded, kMalformed };

// Reads the container from source (16-byte header, then the token stream) and
// writes the decoded bytes to destination: once 2 MiB are pending, blocks of
// 1 MiB, then one last write of the rest. The streams' own errors go on:
// EReadError when the source is shorter than the header says, EWriteError
// when the destination takes fewer bytes than asked.
DecodeResult DecodePayload(TStream& source, TStream& destination);

// The same for a container already in memory, container[0, size), without
// copying its token stream: the memory must go on for kSpareInputBytes
// (payload_format.h) readable bytes after it, whose values never matter.
// A container whose token stream size does not hold is kMalformed.
DecodeResult DecodePayloadFromMemory(const std::uint8_t* container, std::size_t size, TStream& destination);

// The token stream alone, token_stream[0, n), n at most INT_MAX -
// kSpareInputBytes, with the spare bytes after it, decoded to
// `decodedLength` bytes: the step both functions above take after the
// header.
DecodeResult DecodeTokenStream(const std::uint8_t* tokens, std::int32_t n, std::int32_t decodedLength,
                               TStream& destination);
