# Initial cache for the release kit's Linux packer: static, stripped at link time
# (no separate strip step). Its values replace those of an existing build
# folder. Used by scripts/release and tests/release_repro:
#   cmake -C cmake/release-packer-linux.cmake -S . -B DIR -G Ninja
set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
set(UPDATER_HOST_TOOLS_ONLY ON CACHE BOOL "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS -static CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE -s CACHE STRING "" FORCE)
