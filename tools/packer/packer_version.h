// The kit version the packer reports (packer --version). The build defines
// UPDATER_KIT_VERSION for the whole kit; a build without it is "dev".
#pragma once

#ifndef UPDATER_KIT_VERSION
#define UPDATER_KIT_VERSION "dev"
#endif

inline constexpr const char* kPackerVersion = UPDATER_KIT_VERSION;
