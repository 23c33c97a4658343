# libgcrypt, with libgpg-error beneath it: the cryptography of the packer's
# signature checks (pe/signature_crypto.cpp). Debian's libgcrypt20-dev
# natively and libgcrypt-mingw-w64-dev for both Windows targets, the same
# release of the library on each, linked statically so that the Linux
# packer stays static and packer.exe needs no DLL beside it.
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(GCRYPT_LIBRARY NAMES libgcrypt.a REQUIRED)
find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a REQUIRED)
add_library(gcrypt INTERFACE)
target_include_directories(gcrypt SYSTEM INTERFACE ${GCRYPT_INCLUDE_DIR})
target_link_libraries(gcrypt INTERFACE ${GCRYPT_LIBRARY} ${GPG_ERROR_LIBRARY})
if(WIN32)
  target_link_libraries(gcrypt INTERFACE ws2_32)
endif()
