# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE): the runtime package's Depends, from
# dpkg-shlibdeps on the files it ships, as CPack would find it; "libc6" where dpkg-shlibdeps is missing.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6")
find_program(ZOVA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZOVA_DPKG_SHLIBDEPS AND CPACK_GENERATOR STREQUAL "DEB")
  # dpkg-shlibdeps reads debian/control in its working directory; an empty one does.
  file(WRITE "${ZOVA_SHLIBDEPS_DIR}/debian/control" "")
  execute_process(COMMAND "${ZOVA_DPKG_SHLIBDEPS}" -O ${ZOVA_RUNTIME_ELF_FILES}
                  WORKING_DIRECTORY "${ZOVA_SHLIBDEPS_DIR}"
                  OUTPUT_VARIABLE found ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${ZOVA_RUNTIME_ELF_FILES}: ${error}")
  endif()
  string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" depends "${found}")
  if(depends)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${depends}")
  endif()
endif()
