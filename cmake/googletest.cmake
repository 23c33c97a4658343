# GoogleTest: Debian's libgtest-dev natively; for the mingw targets it is
# built from the sources Debian's googletest package installs.
if(CMAKE_CROSSCOMPILING)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The i686 compiler of the shipping build uses the win32 thread model,
  # whose library has no std::mutex; GoogleTest gets a small one of its own.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <mutex>\nstd::mutex m;\nint main() { return 0; }" UPDATER_HAS_STD_MUTEX)
  if(NOT UPDATER_HAS_STD_MUTEX)
    set(shim ${PROJECT_SOURCE_DIR}/tests/support/std_mutex_shim)
    target_sources(gtest PRIVATE ${shim}.cpp)
    target_compile_options(gtest PUBLIC -include ${shim}.h)
  endif()
  if(NOT TARGET GTest::gtest)  # older googletest sources define no aliases
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Windows test programs run under Wine in a prefix of this build's own: the
# x86_64 build's under 64-bit Wine, the i686 build's in a 32-bit prefix where
# the machine can run one (its kernel runs 32-bit x86 code and Debian's
# wine32 is installed; scripts/bootstrap installs it where it can).
if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(UPDATER_WINE_ARCH win64)
  else()
    execute_process(COMMAND /usr/lib/wine/wine --version RESULT_VARIABLE wine32_status
      OUTPUT_QUIET ERROR_QUIET)
    if(wine32_status EQUAL 0)
      set(UPDATER_WINE_ARCH win32)
    else()
      message(STATUS "No 32-bit Wine runs here: the i686 test programs are built, not run")
    endif()
  endif()
  if(UPDATER_WINE_ARCH)
    set(CMAKE_CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/wine-run --${UPDATER_WINE_ARCH} ${CMAKE_BINARY_DIR}/wineprefix)
  endif()
endif()

# updater_test(name sources... LIBS libs... [PROPERTIES test properties...]):
# one test program per unit.
function(updater_test name)
  cmake_parse_arguments(T "" "" "LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # One Wine start per program; discovery would start it once per case.
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      add_test(NAME ${name} COMMAND ${name})
      if(T_PROPERTIES)
        set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
      endif()
    endif()
  else()
    if(T_PROPERTIES)
      set(properties PROPERTIES ${T_PROPERTIES})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${properties})
  endif()
endfunction()
