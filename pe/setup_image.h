// SETUP.exe made from its stub: the stub's image with the payload container
// and its integrity record added as the raw-data resources "EXE" and
// "EXESUM" (a patch SETUP.exe: the patch set "EXEPATCH", the record and
// optionally the container), and optionally the update's own banner lines
// "BANNER", any Authenticode signature removed (it would no longer match)
// and the image checksum made anew.
#pragma once

#include "pe_image.h"

// True when `image` is a Windows program: MZ and PE headers, an executable
// image, not a DLL.
bool IsWindowsProgram(const PeBytes& image);

// The finished SETUP.exe. Throws Exception with a one-line reason (without
// a file name) when the stub is not a SETUP stub or its layout cannot take
// the new resources. `banner`, when given, is the BANNER resource's text
// (banner_format.h), taken as it is.
PeBytes MakeSetupImage(const PeBytes& stub, const PeBytes& container, const PeBytes& checksumRecord,
                       const PeBytes* banner = nullptr);

// The finished patch SETUP.exe: the patch set (codec/format/patch_set.h) as
// "EXEPATCH", the new build's integrity record as "EXESUM" and, when
// `container` is given, the new build's container as "EXE" for any installed
// file the set does not know. Throws as MakeSetupImage.
PeBytes MakePatchSetupImage(const PeBytes& stub, const PeBytes& patchSet, const PeBytes& checksumRecord,
                            const PeBytes* container = nullptr, const PeBytes* banner = nullptr);
