# `cpack -G DEB` in the build directory: two Debian packages for i386, installed under /usr. zova-codecs is the
# runtime (zova-host and the codec plug-in); zova-codecs-dev is the kit for writing plug-ins (headers, static
# library, CMake and pkg-config files, the example's sources as documentation).
set(CPACK_PACKAGE_NAME "zova-codecs")
set(CPACK_PACKAGE_VENDOR "zova codecs developers")
# Whoever builds a package to hand on names themselves: -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Name <address>" when
# configuring, or `cpack -D CPACK_DEBIAN_PACKAGE_MAINTAINER=...`. The default's address is under .invalid, a
# name reserved for addresses that reach no one, so that it cannot pass for a real one.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zova codecs developers <packages@zova-codecs.invalid>" CACHE STRING
    "Maintainer field of the Debian packages, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "zova-codecs")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "i386")
# The debugging information stays in the build; the packages carry the stripped files.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's description: its first line is the summary, an empty line starts a paragraph, and a line that
# begins with a space is shown as it stands. CPack puts the project-wide summary before it unless that summary is
# CPack's own default, which is therefore kept.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# Every file is built for i386, so an amd64 system installs the packages once it has the i386 architecture.
set(ZOVA_DEB_I386_NOTE "
Built for i386 only. On amd64, add the architecture first, then install:
 dpkg --add-architecture i386 && apt-get update")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "zova-codecs")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Base64, quoted-printable and URL-component codecs as a host plug-in
The plug-in, a 32-bit x86 shared object, and zova-host, the command that
loads it as its host does, calls its functions on files and checks that a
plug-in keeps the host's contract.
${ZOVA_DEB_I386_NOTE}")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "zova-codecs-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "zova-codecs (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "kit for writing 32-bit x86 plug-ins of the zova host
The binding layer's headers (host types, every host binding, the method
record, the string handle) and its static library, the CMake package
ZovaPlugin with zova_add_plugin, a pkg-config file, and an example plug-in's
sources. zova-host check, in zova-codecs, checks a plug-in built with it.
${ZOVA_DEB_I386_NOTE}")

# The runtime files need libc alone (zova-host links its C++ runtime in). CPack would find the version with
# dpkg-shlibdeps itself, but then also gives the package scripts that run ldconfig, for any shared object under
# /usr/lib, and the plug-in's directory is none of the loader's. So dpkg-shlibdeps runs at packaging time from
# the project's own CPack settings (cmake/debian/runtime_depends.cmake); without it the plain dependency stands.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(ZOVA_RUNTIME_ELF_FILES "$<TARGET_FILE:zova-host>;$<TARGET_FILE:zova_codecs>")
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake" CONTENT
"set(ZOVA_RUNTIME_ELF_FILES \"${ZOVA_RUNTIME_ELF_FILES}\")
set(ZOVA_SHLIBDEPS_DIR \"${CMAKE_BINARY_DIR}/shlibdeps\")
include(\"${CMAKE_CURRENT_LIST_DIR}/runtime_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake")

# Lintian's overrides, each with its reason.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/zova-codecs.lintian-overrides" DESTINATION share/lintian/overrides
        RENAME zova-codecs COMPONENT runtime)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/zova-codecs-dev.lintian-overrides" DESTINATION share/lintian/overrides
        RENAME zova-codecs-dev COMPONENT dev)
include(CPack)
