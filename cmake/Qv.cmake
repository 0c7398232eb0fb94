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

# qv_library(NAME <target> [DEPS <libs...>] [PRIVATE_DEPS <libs...>] [EXCLUDE <regex>])
# Sources are every .cpp directly in the folder and in its subfolders except tests/.
function(qv_library)
  cmake_parse_arguments(QV "" "NAME;EXCLUDE" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(QV_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${QV_EXCLUDE}")
  endif()
  list(APPEND srcs ${QV_SOURCES})
  add_library(${QV_NAME} STATIC ${srcs})
  target_include_directories(${QV_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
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
