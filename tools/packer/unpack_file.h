// Decoding a container file into an output file, quickly: the container is
// read whole in one request into a buffer of its size, decoded in place, and
// the output is written on a helper thread (TBackgroundWriter).
#pragma once

class TFileStream;

// Raises EReadError when the container is short or malformed, EWriteError
// when the output takes fewer bytes than asked.
void UnpackFile(TFileStream& source, TFileStream& destination);
