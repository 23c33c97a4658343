# Zips the files of a folder under one top-level folder, so that the same
# files give the same archive on every machine and at every time: names in
# byte order, each file dated SOURCE_DATE_EPOCH and stored in UTC, modes made
# 755 (programs: any execute bit set) or 644, no owner ids or extra time
# fields (zip -X), no folder entries (-D: unzipping makes the folder all the
# same). Used by scripts/release and tests/release_repro:
#   SOURCE_DATE_EPOCH=... cmake -DDIR=folder -DZIP=name.zip -DFOLDER=top -P cmake/release_zip.cmake
# ZIP is written inside DIR, replacing any earlier one; each file F of DIR is
# stored as FOLDER/F.
cmake_minimum_required(VERSION 3.25)
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "release_zip: SOURCE_DATE_EPOCH must be set (seconds since 1970), not '${epoch}'")
endif()
if(NOT DIR OR NOT ZIP OR NOT FOLDER)
  message(FATAL_ERROR "release_zip: give -DDIR=folder -DZIP=name.zip -DFOLDER=top-level-folder")
endif()
if(NOT FOLDER MATCHES "^[A-Za-z0-9._-]+$")
  message(FATAL_ERROR "release_zip: FOLDER must be one plain name, not '${FOLDER}'")
endif()
get_filename_component(DIR "${DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")  # the working folder
file(REMOVE ${DIR}/${ZIP})
file(GLOB names LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/*)
list(SORT names COMPARE STRING)
if(NOT names)
  message(FATAL_ERROR "release_zip: ${DIR} holds no files")
endif()
foreach(step IN ITEMS "chmod;u=rwX,go=rX" "touch;-d;@${epoch}")
  execute_process(COMMAND ${step} ${names} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "release_zip: '${step}' failed in ${DIR}")
  endif()
endforeach()
# The files under FOLDER in a scratch folder beside them, as hard links
# (the same dates and modes), copies where links cannot be made.
set(stage ${DIR}/.release_zip)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${FOLDER})
set(stored "")
foreach(name IN LISTS names)
  file(CREATE_LINK ${DIR}/${name} ${stage}/${FOLDER}/${name} COPY_ON_ERROR)
  list(APPEND stored ${FOLDER}/${name})
endforeach()
execute_process(COMMAND chmod u=rwX,go=rX ${stored} WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc_mode)
execute_process(COMMAND touch -d @${epoch} ${stored} WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc_date)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D ${DIR}/${ZIP} -- ${stored}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc_zip)
file(REMOVE_RECURSE ${stage})
if(NOT rc_mode EQUAL 0 OR NOT rc_date EQUAL 0 OR NOT rc_zip EQUAL 0)
  message(FATAL_ERROR "release_zip: zipping ${DIR} under ${FOLDER} failed")
endif()
