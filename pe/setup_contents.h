// What a SETUP.exe carries, read back from its image: the payload container
// and its integrity record (the raw-data resources "EXE" and "EXESUM"), or,
// for a patch SETUP.exe, the patch set "EXEPATCH", the record and maybe the
// container; the update's own banner lines ("BANNER"), whether it is
// signed, and the kit version its stub names.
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
    PeBytes banner;  // the BANNER resource's bytes, as carried
    bool hasBanner = false;
    std::uint16_t machine = 0;
    std::uint32_t signatureSize = 0;  // the certificate table's size; 0 when unsigned
    std::string kitVersion;           // the stub's "KitVersion", empty when it names none
};

// True when the image is a PE image whose resources hold the integrity record
// and the container or the patch set (or both); false for anything else,
// however malformed.
bool IsSetupImage(const PeBytes& image);

// Throws PeError when the headers or resources cannot be read, the record
// is missing, or neither the container nor the patch set is there. A version resource that cannot be read
// leaves the kit version empty.
SetupContents ReadSetupContents(const PeBytes& image);

// "x86", "x64" or the machine's number.
std::string MachineName(std::uint16_t machine);
