// Patch SETUP.exe files for the GUI tests, made as the packer will make
// them: the built stub with a patch set, the new build's integrity record
// and optionally its container (pe's MakePatchSetupImage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Writes DIR\SETUP.exe: patches from each of `olds` to `fresh` (made by the
// patch encoder, or given in `patches`, same order), the record of `fresh`,
// and `container` when it is not null. Returns the file's path.
std::wstring WritePatchSetup(const std::wstring& dir, const std::vector<Bytes>& olds, const Bytes& fresh,
                             const Bytes* container, const std::vector<Bytes>& patches = {});

// A patch from OLD to NEW of the same size, written step by step rather than
// searched for (the encoder's exact search over 64 MiB takes far too long
// for a test): each run of bytes NEW shares with OLD at the same place is a
// copy from OLD, each changed byte a literal.
Bytes PatchOfChangedBytes(const Bytes& old, const Bytes& fresh);
