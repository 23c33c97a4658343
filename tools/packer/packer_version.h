// The kit version the packer reports (packer --version): the build defines
// UPDATER_KIT_VERSION for the whole kit from the VERSION file
// (cmake/release_version.cmake).
#pragma once

namespace packer {

inline constexpr const char* kPackerVersion = UPDATER_KIT_VERSION;

}  // namespace packer
