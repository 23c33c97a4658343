// What a SETUP.exe carries, read back from its image: the payload container
// and its integrity record (the raw-data resources "EXE" and "EXESUM"), or,
// for a patch SETUP.exe, the patch set "EXEPATCH", the record and maybe the
// container; the update's own banner lines ("BANNER"), whether it is
// signed, and the kit version its stub names. A SETUP stub is read the same
// way: it has the forms and no payload.
#pragma once

#include <cstdint>
#include <string>

#include "pe_image.h"

struct SetupContents {
    PeBytes container;  // empty when a patch SETUP.exe carries no whole build
    bool hasContainer = false;
    PeBytes patchSet;  // empty unless it is a patch SETUP.exe
    bool hasPatchSet = false;
    PeBytes checksumRecord;
    bool hasChecksumRecord = false;
    bool hasForms = false;  // the forms every SETUP stub carries (setup_stub.h)
    PeBytes banner;         // the BANNER resource's bytes, as carried
    bool hasBanner = false;
    std::uint16_t machine = 0;
    std::uint32_t signatureSize = 0;  // the certificate table's size; 0 when unsigned
    std::string kitVersion;           // the stub's "KitVersion", empty when it names none

    // The integrity record and the container or the patch set (or both).
    bool HasPayload() const { return (hasContainer || hasPatchSet) && hasChecksumRecord; }
};

// True when the image is a PE image whose resources hold the integrity record
// and the container or the patch set (or both); false for anything else,
// however malformed.
bool IsSetupImage(const PeBytes& image);

// What any PE image holds of the above. Throws PeError when its headers or
// resources cannot be read. A version resource that cannot be read leaves
// the kit version empty.
SetupContents ReadImageContents(const PeBytes& image);

// As ReadImageContents, and throws PeError when the image has no payload.
SetupContents ReadSetupContents(const PeBytes& image);

// "x86", "x64" or the machine's number.
std::string MachineName(std::uint16_t machine);
