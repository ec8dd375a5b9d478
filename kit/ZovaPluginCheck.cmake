# Run after a plug-in links (cmake -DPLUGIN=file.so -DREADELF=readelf -P this file): it must need libc.so.6 alone
# at run time, since the host loads it into a process whose other libraries it neither knows nor provides. A
# plug-in that fails is removed, so that the next build links and checks it again instead of keeping it.
execute_process(COMMAND "${READELF}" --dynamic --wide "${PLUGIN}"
                OUTPUT_VARIABLE dynamic ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the dynamic section of ${PLUGIN}: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" library "${entry}")
  list(APPEND needed "${library}")
endforeach()
if(NOT needed STREQUAL "libc.so.6")
  file(REMOVE "${PLUGIN}")
  list(JOIN needed ", " listed)
  message(FATAL_ERROR "${PLUGIN} needs ${listed} at run time; a plug-in may need libc.so.6 alone. A C++ runtime "
          "library comes in through a call into it: a std:: container, stream or string that allocates, an "
          "exception, a typeid or dynamic_cast, operator new; use the C library and the host's services instead.")
endif()
