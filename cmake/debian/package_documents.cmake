# The documents every package carries as Debian lays them out: the licence as copyright and the changelog,
# compressed, in share/doc/<package>; and zova-host's manual page, compressed. Compressed with gzip -n, which
# records no time stamp, so that the same sources give the same bytes; made anew when a source changes.
find_program(ZOVA_GZIP gzip REQUIRED)
function(zova_gzip source output)
  execute_process(COMMAND "${ZOVA_GZIP}" -9nc INPUT_FILE "${source}" OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

set(ZOVA_MAN_PAGE "${CMAKE_BINARY_DIR}/zova-host.1.gz")
zova_gzip("${PROJECT_SOURCE_DIR}/docs/zova-host.1" "${ZOVA_MAN_PAGE}")

# The changelog's newest entry names the version being built: a release without its entry stops here.
set(ZOVA_CHANGELOG "${PROJECT_SOURCE_DIR}/cmake/debian/changelog")
file(STRINGS "${ZOVA_CHANGELOG}" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^zova-codecs \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins \"${newest}\": its newest entry must be version ${PROJECT_VERSION}")
endif()
zova_gzip("${ZOVA_CHANGELOG}" "${CMAKE_BINARY_DIR}/changelog.gz")

# zova_install_package_documents(package component)
function(zova_install_package_documents package component)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "share/doc/${package}" RENAME copyright
          COMPONENT ${component})
  install(FILES "${CMAKE_BINARY_DIR}/changelog.gz" DESTINATION "share/doc/${package}" COMPONENT ${component})
endfunction()
