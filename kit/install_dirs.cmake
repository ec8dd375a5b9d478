# Where the plug-in kit installs under the prefix: headers under include/zova (so that "host/bindings.h" resolves
# as it does in the source tree), the static library and the CMake and pkg-config files in the architecture's
# library directory, as Debian keeps i386 libraries.
set(ZOVA_INSTALL_INCLUDEDIR "include/zova")
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(ZOVA_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(ZOVA_INSTALL_LIBDIR "lib")
endif()
set(ZOVA_INSTALL_CMAKEDIR "${ZOVA_INSTALL_LIBDIR}/cmake/ZovaPlugin")
set(ZOVA_INSTALL_PKGCONFIGDIR "${ZOVA_INSTALL_LIBDIR}/pkgconfig")
