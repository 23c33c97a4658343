# Byte-identical outputs from the same sources wherever they are built:
# - no build path in the programs (__FILE__, debug and symbol file names):
#   the source folder becomes "." and the build folder "build";
# - PE links write 0 as their time stamp, not the clock's time (the
#   resource directory windres writes already carries 0).
# Builds with debug information keep their real paths for the debugger.
set(remap_paths $<AND:$<CONFIG:Release,MinSizeRel>,$<COMPILE_LANGUAGE:C,CXX>>)
add_compile_options("$<${remap_paths}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<${remap_paths}:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
