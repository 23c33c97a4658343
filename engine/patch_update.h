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

// The installed file is none of the builds the patch set knows (or there is
// none) and no whole container is carried. It has no message of its own:
// the updater tells it in its own words (ui/texts.h).
class EUnknownBuild : public Exception {
public:
    EUnknownBuild() : Exception(std::string()) {}
};

enum class PatchOutcome {
    kPatched,     // a known earlier build, replaced by the patched new build
    kAlreadyNew,  // the new build already: nothing written
    kWhole,       // another file or none: the whole container was written
};

// Removes a leftover and checks the target as a full update does; then reads
// the target once into memory (only when its size is one the set knows) and
// identifies it. A known earlier build is patched into a buffer of the new
// build's size, checked against `check` (length and CRC-32; required here,
// a mismatch or a patch that does not apply is the read error) and switched
// in by the crash-safe order of replace_contents.h. Any other file, or none,
// gets the whole container decoded from `container` when it is given
// (ReplaceWithPayload's checks), and raises EUnknownBuild, nothing written,
// when it is not. A set that cannot be read is the read error.
PatchOutcome UpdateFromPatchSet(const std::uint8_t* set, std::size_t setSize, TStream* container,
                                const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site);
