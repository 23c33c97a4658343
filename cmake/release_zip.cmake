# Zips the files of a folder so that the same files give the same archive on
# every machine and at every time: names in byte order, each file dated
# SOURCE_DATE_EPOCH and stored in UTC, modes made 755 (programs: any execute
# bit set) or 644, no owner ids or extra time fields (zip -X), no folder
# entries (-D). Used by scripts/release and tests/release_repro:
#   SOURCE_DATE_EPOCH=... cmake -DDIR=folder -DZIP=name.zip -P cmake/release_zip.cmake
# ZIP is written inside DIR, replacing any earlier one.
cmake_minimum_required(VERSION 3.25)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "release_zip: SOURCE_DATE_EPOCH must be set (seconds since 1970), not '${epoch}'")
endif()
if(NOT DIR OR NOT ZIP)
  message(FATAL_ERROR "release_zip: give -DDIR=folder -DZIP=name.zip")
endif()
get_filename_component(DIR "${DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")  # the working folder
file(REMOVE ${DIR}/${ZIP})
file(GLOB names LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/*)
list(SORT names COMPARE STRING)
if(NOT names)
  message(FATAL_ERROR "release_zip: ${DIR} holds no files")
endif()
foreach(step IN ITEMS "chmod;u=rwX,go=rX" "touch;-d;@${epoch}" "${CMAKE_COMMAND};-E;env;TZ=UTC;zip;-q;-X;-D;${ZIP};--")
  execute_process(COMMAND ${step} ${names} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "release_zip: '${step}' failed in ${DIR}")
  endif()
endforeach()
