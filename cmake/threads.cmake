# Whether the standard library has threads: the win32 thread model of the
# i686 toolchain has none. Tested once here; code that runs on a second core
# comes in two files, *_threads.cpp and *_sequential.cpp, and this picks one.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <thread>
int main() { std::thread t([] {}); t.join(); }" UPDATER_HAVE_THREADS)
if(UPDATER_HAVE_THREADS)
  set(UPDATER_THREADS_SUFFIX threads)
else()
  set(UPDATER_THREADS_SUFFIX sequential)
endif()
