// What a SETUP stub carries before the packer adds the payload resources
// (payload_checksum.h, patch_set.h): the form resources of the updater's two
// windows, raw data in the stub's language, and the release kit's version in
// its version resource (resources/setup.rc.in puts them in). The updater
// builds its windows from the forms; the packer refuses a stub without them,
// gives the payload resources their language, and reports the version.
#pragma once

namespace setup_stub {

inline constexpr const char* kMainFormResource = "TFORM1";    // TForm1, the main window
inline constexpr const char* kNoticeFormResource = "TFORM3";  // TForm3, the notice dialog
// The version resource's string naming the kit the stub came with; stored
// SETUP.exe files carry it under this name.
inline constexpr const char* kKitVersionKey = "KitVersion";

}  // namespace setup_stub
