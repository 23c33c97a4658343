// Extraction of the carried payload into the target file.
#pragma once

#include <string>

// Decodes the container in the raw-data resource `resourceName` of the
// running module into the file `targetPath` (used exactly as passed). A
// module that carries a patch set ("EXEPATCH") updates by it instead
// (patch_update.h), the container, when carried too, serving any file the
// set does not know. Returns true; every failure is an exception of the
// Exception family (EUnknownBuild for a file a patch-only module cannot
// update), and after any failure the target holds exactly its previous bytes.
bool ExtractPayload(std::string resourceName, std::string targetPath);
