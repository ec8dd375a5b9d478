# zova_add_plugin: builds a plug-in of this host against the binding layer, with what the host's loader needs.
#
# zova_add_plugin(<name> SOURCES <file>... RECORDS <record>... [BINDING_LAYER <target>])
#   SOURCES        the plug-in's own sources: its records, its functions and its PluginEntry
#   RECORDS        the names of its method definition records, exported undecorated beside the binding layer's
#                  symbols; nothing else of the plug-in is exported
#   BINDING_LAYER  another build of the binding layer to link (default ZovaPlugin::ZovaPlugin)
# Makes <name>.so (no "lib" prefix: the host loads it by path). Every binding is linked in and exported, since a
# plug-in's callers may reach any of them by name; everything else is hidden. libc alone at run time: no C++
# runtime (compiled without exceptions, RTTI and thread-safe statics, --as-needed drops libstdc++), libgcc linked
# in statically. Every address bound at load and then read-only, no undefined symbol, no executable stack. Calls
# inside the plug-in to its own exported functions bind at link time: a host that defines a function of the same
# name cannot capture them. After each link the plug-in is checked to need libc.so.6 alone; set
# ZOVA_PLUGIN_LIBC_ONLY to OFF to skip that (a sanitizer build needs the sanitizers' runtimes too).

# What compiling plug-in code needs: position-independent, hidden unless marked ZOVA_EXPORT, and nothing that
# calls into the C++ runtime behind the code's back (exceptions, RTTI, guarded statics).
function(zova_plugin_compile_options out)
  set(${out} -fPIC -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti -fno-threadsafe-statics
      -fno-asynchronous-unwind-tables PARENT_SCOPE)
endfunction()

# What linking a plug-in needs besides its version script (see zova_add_plugin); --no-undefined-version makes a
# record that the script names and the sources lack stop the link.
function(zova_plugin_link_options out)
  set(${out} -static-libgcc -Wl,--as-needed -Wl,--no-undefined -Wl,-Bsymbolic-functions -Wl,-z,relro -Wl,-z,now
      -Wl,-z,noexecstack -Wl,--no-undefined-version PARENT_SCOPE)
endfunction()

function(zova_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BINDING_LAYER" "SOURCES;RECORDS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zova_add_plugin(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "zova_add_plugin(${name}): SOURCES names no file")
  endif()
  if(NOT arg_RECORDS)
    message(FATAL_ERROR "zova_add_plugin(${name}): RECORDS names no method record; the host learns a plug-in's "
            "functions from its records alone")
  endif()
  foreach(record IN LISTS arg_RECORDS)
    if(NOT record MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "zova_add_plugin(${name}): the record name \"${record}\" is no C identifier")
    endif()
  endforeach()
  if(NOT arg_BINDING_LAYER)
    set(arg_BINDING_LAYER ZovaPlugin::ZovaPlugin)
  endif()
  get_target_property(template ${arg_BINDING_LAYER} ZOVA_EXPORT_TEMPLATE)
  if(NOT template)
    message(FATAL_ERROR "zova_add_plugin(${name}): ${arg_BINDING_LAYER} is no binding layer of this kit")
  endif()

  add_library(${name} SHARED ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # The whole archive, not only the members the plug-in's code calls: the exports are the binding layer's.
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${arg_BINDING_LAYER} -Wl,--no-whole-archive)

  # The version script: the template's binding-layer symbols with the plug-in's records in place of the marker.
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map")
  string(REPLACE ";" "," records "${arg_RECORDS}")
  set(writer "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZovaPluginVersionScript.cmake")
  add_custom_command(OUTPUT "${script}"
    COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${template}" "-DRECORDS=${records}" "-DOUTPUT=${script}" -P "${writer}"
    DEPENDS "${template}" "${writer}"
    COMMENT "Writing the export list of ${name}"
    VERBATIM)
  target_sources(${name} PRIVATE "${script}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${script}")
  zova_plugin_link_options(link_options)
  target_link_options(${name} PRIVATE ${link_options} "-Wl,--version-script=${script}")

  if(NOT DEFINED ZOVA_PLUGIN_LIBC_ONLY OR ZOVA_PLUGIN_LIBC_ONLY)
    set(readelf "${CMAKE_READELF}")
    if(NOT readelf)
      find_program(ZOVA_READELF readelf REQUIRED)
      set(readelf "${ZOVA_READELF}")
    endif()
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" "-DPLUGIN=$<TARGET_FILE:${name}>" "-DREADELF=${readelf}"
              -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZovaPluginCheck.cmake"
      VERBATIM)
  endif()
endfunction()
