# The release kit's version, from the top-level VERSION file: the variable
# UPDATER_KIT_VERSION for configured files (the stub's version resource) and
# the macro UPDATER_KIT_VERSION="x.y.z" for every compiled source.
file(STRINGS ${PROJECT_SOURCE_DIR}/VERSION UPDATER_KIT_VERSION LIMIT_COUNT 1)
string(STRIP "${UPDATER_KIT_VERSION}" UPDATER_KIT_VERSION)
if(NOT UPDATER_KIT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION must hold one version such as 2.0.0, not '${UPDATER_KIT_VERSION}'")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/VERSION)
add_compile_definitions(UPDATER_KIT_VERSION="${UPDATER_KIT_VERSION}")
