# Toolchain for 32-bit x86 Linux on a 64-bit Debian machine: the host's gcc (or the compiler named) with -m32, the
# i386 multiarch libraries.
# Another compiler named the usual ways (CC and CXX, or CMAKE_C_COMPILER and CMAKE_CXX_COMPILER; clang, say) is
# taken instead, with the same flags.
if(NOT CMAKE_C_COMPILER AND NOT DEFINED ENV{CC})
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# Debian keeps i386 libraries, and their CMake package files, under lib/i386-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_LIBRARY_PATH /usr/lib/i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Before CMake tries the compilers: a missing multilib gets a message that says what to install. The compiler
# tests' own projects read this file again without the compiler names; the outer configure has checked by then.
get_property(zova_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT zova_in_try_compile)
  include("${CMAKE_CURRENT_LIST_DIR}/i386-toolchain-check.cmake")
  zova_check_i386_toolchain("${CMAKE_C_COMPILER}" "${CMAKE_CXX_COMPILER}")
endif()
