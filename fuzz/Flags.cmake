# Compiler flags of the fuzz build, included before every folder so all libraries are instrumented.
#
# clang 14 cannot emit coverage counters for C++20 coroutines ("Cannot represent a difference
# across sections"), so every function that returns a Routine is left uninstrumented: its
# callers and callees still are. The list is made from the sources at configure time.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QV_FUZZ needs clang (the fuzz preset sets it)")
endif()

file(GLOB_RECURSE qv_fuzz_sources CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/*.cpp" "${PROJECT_SOURCE_DIR}/*.h")
list(FILTER qv_fuzz_sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/build/")
set(qv_fuzz_names "")
foreach(src IN LISTS qv_fuzz_sources)
  file(STRINGS "${src}" lines REGEX "Routine[ \t]+([A-Za-z_][A-Za-z_0-9]*::)*[A-Za-z_][A-Za-z_0-9]*[ \t]*\\(")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "Routine[ \t]+([A-Za-z_][A-Za-z_0-9]*::)*[A-Za-z_][A-Za-z_0-9]*[ \t]*\\(" found "${line}")
    foreach(f IN LISTS found)
      string(REGEX REPLACE "^Routine[ \t]+([A-Za-z_][A-Za-z_0-9]*::)*([A-Za-z_][A-Za-z_0-9]*)[ \t]*\\($" "\\2" name "${f}")
      list(APPEND qv_fuzz_names "${name}")
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES qv_fuzz_names)
list(SORT qv_fuzz_names)
set(qv_fuzz_ignore "# Made by fuzz/Flags.cmake: coroutines, by their mangled names.\n")
foreach(name IN LISTS qv_fuzz_names)
  string(LENGTH "${name}" len)
  string(APPEND qv_fuzz_ignore "fun:*${len}${name}E*\nfun:*${len}${name}I*\n")
endforeach()
set(QV_FUZZ_IGNORELIST "${PROJECT_BINARY_DIR}/coroutines.ignorelist")
file(CONFIGURE OUTPUT "${QV_FUZZ_IGNORELIST}" CONTENT "${qv_fuzz_ignore}")

add_compile_options(
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
  "-fsanitize-coverage-ignorelist=${QV_FUZZ_IGNORELIST}"
  # libstdc++'s coroutine frames are freed through sized delete, which clang enables only when asked.
  $<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>
  -Wno-unknown-warning-option)
add_link_options(-fsanitize=address,undefined)
