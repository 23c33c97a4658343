// Patch SETUP.exe files for the GUI tests, made as the packer makes them
// (publish's recipe) from the built stub; and the patches
// they carry, among them patches between two releases of a PE program made
// with the reference stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Writes DIR\SETUP.exe by the packer's recipe (publish::MakeSetupExe):
// patches from each of `olds` to `fresh` (made by the patch encoder, or
// given in `patches`, same order) and, with `full`, the whole build.
// Returns the file's path.
std::wstring WritePatchSetup(const std::wstring& dir, const std::vector<Bytes>& olds, const Bytes& fresh, bool full,
                             const std::vector<Bytes>& patches = {});

// A patch from OLD to NEW of the same size, written step by step rather than
// searched for (the encoder's exact search over 64 MiB takes far too long
// for a test): each run of bytes NEW shares with OLD at the same place is a
// copy from OLD, each changed byte a literal.
Bytes PatchOfChangedBytes(const Bytes& old, const Bytes& fresh);

// Two releases of a PE program (exe_image_builder.h) of `functions`
// functions: x86-64 (PE32+) or x86 (PE32). In the new one the fortieth
// function grew by 5000 bytes, so every function after it, the sections
// after the code and the relocation table moved by more than a page, and
// with them the targets of the calls, the pointers and (x86-64) the
// RIP-relative loads and the function table.
struct ExeRelease {
    Bytes old, fresh;
};
ExeRelease MakeExeRelease(bool is64, int functions);

// The patch from OLD to NEW made with the reference stage on; and whether a
// patch carries the stage (format version 2) with a map that moves some of
// OLD's addresses, so that applying it really relocates OLD.
Bytes StagePatch(const Bytes& old, const Bytes& fresh);
bool CarriesAMovingStage(const Bytes& patch);
