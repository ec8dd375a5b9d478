# Stops a configure on a machine without the 32-bit x86 toolchain before CMake's compiler test fails on it
# with "cannot find Scrt1.o", and says what to install. Included by the toolchain file; run by itself with
#   cmake -DZOVA_CHECK_C_COMPILER=gcc -DZOVA_CHECK_CXX_COMPILER=g++ -P cmake/i386-toolchain-check.cmake
# for a test.

# The compiler's own answer for a file it links 32-bit programs with: a path when it has it, the bare name when not.
function(zova_missing_32bit_file compiler file result)
  execute_process(COMMAND "${compiler}" -m32 -print-file-name=${file}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    set(${result} "${compiler} -m32 finds no ${file}" PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

function(zova_check_i386_toolchain c_compiler cxx_compiler)
  set(problems "")
  foreach(compiler IN ITEMS "${c_compiler}" "${cxx_compiler}")
    find_program(zova_found_compiler_${compiler} NAMES "${compiler}" NO_CACHE)
    if(NOT zova_found_compiler_${compiler})
      list(APPEND problems "there is no ${compiler}")
    endif()
  endforeach()
  if(NOT problems)
    # The C runtime's start file (libc6-dev:i386) and the C++ library (g++-multilib) in their 32-bit builds.
    zova_missing_32bit_file("${c_compiler}" Scrt1.o crt)
    zova_missing_32bit_file("${cxx_compiler}" libstdc++.so cxx)
    set(problems ${crt} ${cxx})
  endif()
  if(problems)
    list(JOIN problems "; " reasons)
    message(FATAL_ERROR
      "The 32-bit x86 toolchain that this project builds with is missing: ${reasons}.\n"
      "Run tools/setup.sh, which adds the i386 architecture to dpkg and installs it with GoogleTest and Google "
      "Benchmark for i386; or, as root:\n"
      "  dpkg --add-architecture i386 && apt-get update && apt-get install g++-multilib\n"
      "Then configure again in a fresh build directory.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zova_check_i386_toolchain("${ZOVA_CHECK_C_COMPILER}" "${ZOVA_CHECK_CXX_COMPILER}")
endif()
