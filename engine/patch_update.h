// The update a patch SETUP.exe makes: the installed file identified by its
// size and SHA-256 among the builds its patch set knows, then patched, left
// alone or, when the whole container is carried too, replaced by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "exceptions.h"
#include "payload_checksum.h"
#include "replace_contents.h"

class TStream;

// The patch set cannot update the installed file and no whole container is
// carried: the folder holds no game executable (kNoFile), or one that is
// none of the builds the set knows (kOtherFile). It has no message of its
// own: the updater tells each case in its own words (ui/texts.h), which the
// engine does not reach.
class EUnknownBuild : public Exception {
public:
    enum class Found { kNoFile, kOtherFile };
    explicit EUnknownBuild(Found found) : Exception(std::string()), found_(found) {}
    Found WhatWasFound() const { return found_; }

private:
    Found found_;
};

enum class PatchOutcome {
    kPatched,     // a known earlier build, replaced by the patched new build
    kAlreadyNew,  // the new build already: nothing written
    kWhole,       // another file or none: the whole container was written
};

// Removes a leftover and checks the target as a full update does, then
// reads the record; then reads the target once into memory (only when its
// size is one the set knows) and identifies it. A known earlier build is
// patched into a buffer of the new build's size, checked against the record
// (length and CRC-32; required here) and against the set's SHA-256 of the
// new build, and switched in by the crash-safe order of replace_contents.h;
// a mismatch or a patch that does not apply is the read error, nothing
// written. Any other file, or none, gets the whole container decoded from
// `container` when it is given (ReplaceWithPayload's checks), and raises
// EUnknownBuild, nothing written, when it is not. A set that cannot be read
// is the read error.
PatchOutcome UpdateFromPatchSet(const std::uint8_t* set, std::size_t setSize, TStream* container,
                                const CarriedRecord& record, TReplaceSite& site);
