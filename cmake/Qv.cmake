# Shared build rules: one library and one GoogleTest executable per folder.

function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Mirrors the folder <source> at <mirror> less the folders with a CMakeLists.txt of their own (other
# libraries): a folder without any is one symlink, so a new file in it is seen at once; one with
# some becomes a real folder of symlinks, its entries watched so a new one is linked at the next build.
function(qv_mirror_folder source mirror)
  file(GLOB_RECURSE inner LIST_DIRECTORIES false "${source}/*/CMakeLists.txt")
  if(NOT inner)
    qv_link_entry("${source}" "${mirror}")
    return()
  endif()
  if(IS_SYMLINK "${mirror}" OR NOT IS_DIRECTORY "${mirror}")
    file(REMOVE "${mirror}")
  endif()
  file(MAKE_DIRECTORY "${mirror}")
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*")
  set(wanted "")
  foreach(entry ${entries})
    if(IS_DIRECTORY "${source}/${entry}" AND NOT IS_SYMLINK "${source}/${entry}")
      if(NOT EXISTS "${source}/${entry}/CMakeLists.txt")
        qv_mirror_folder("${source}/${entry}" "${mirror}/${entry}")
        list(APPEND wanted "${entry}")
      endif()
    else()
      qv_link_entry("${source}/${entry}" "${mirror}/${entry}")
      list(APPEND wanted "${entry}")
    endif()
  endforeach()
  # What an earlier run linked and is gone or has become a library of its own.
  file(GLOB present LIST_DIRECTORIES true RELATIVE "${mirror}" "${mirror}/*")
  foreach(entry ${present})
    if(NOT entry IN_LIST wanted)
      file(REMOVE_RECURSE "${mirror}/${entry}")
    endif()
  endforeach()
endfunction()

# <link> becomes a symlink to <target> unless it is one already.
function(qv_link_entry target link)
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE "${link}")
  elseif(EXISTS "${link}")
    file(REMOVE_RECURSE "${link}")
  endif()
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()

# qv_include_root(<target>): the target's own include root, <build>/include/<target>, holding only its
# folder (as "<folder>/..."), so "#include "engine/Foo.h"" resolves in the target and in what links
# it, and nowhere else. Given PUBLIC, it travels up with target_link_libraries.
function(qv_include_root target)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  qv_mirror_folder("${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}")
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# qv_library(NAME <target> [DEPS <libs...>] [PRIVATE_DEPS <libs...>] [EXCLUDE <regex>])
# Sources are every .cpp directly in the folder and in its subfolders except tests/. The library sees
# its own headers and those of the libraries it links (DEPS are passed on to what links it); each
# uses only libraries below it (docs/ARCHITECTURE.md), which scripts/check-layers checks.
function(qv_library)
  cmake_parse_arguments(QV "" "NAME;EXCLUDE" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(QV_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${QV_EXCLUDE}")
  endif()
  list(APPEND srcs ${QV_SOURCES})
  add_library(${QV_NAME} STATIC ${srcs})
  qv_include_root(${QV_NAME})
  target_link_libraries(${QV_NAME} PUBLIC ${QV_DEPS} PRIVATE ${QV_PRIVATE_DEPS})
  qv_warnings(${QV_NAME})
endfunction()

# qv_tests(NAME <target> DEPS <libs...>): every .cpp in tests/, registered with CTest.
function(qv_tests)
  cmake_parse_arguments(QV "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${QV_NAME} ${srcs})
  target_link_libraries(${QV_NAME} PRIVATE ${QV_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${QV_NAME} PRIVATE QV_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  qv_warnings(${QV_NAME})
  gtest_discover_tests(${QV_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QV_TEST=1")
endfunction()
