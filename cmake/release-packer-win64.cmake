# Initial cache for the release kit's Windows packer (x64, static through the
# toolchain's flags), stripped at link time: a separate strip of a PE file
# would write the clock's time into its header. Its values replace those of
# an existing build folder. Used by scripts/release:
#   cmake -C cmake/release-packer-win64.cmake -S . -B DIR -G Ninja
set(CMAKE_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/toolchains/mingw-x86_64.cmake CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
set(UPDATER_HOST_TOOLS_ONLY ON CACHE BOOL "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE -s CACHE STRING "" FORCE)
