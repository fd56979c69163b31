# Shared build settings and helpers for every folder.

add_library(montaro_options INTERFACE)
target_compile_options(montaro_options INTERFACE -Wall -Wextra)
if(MONTARO_WERROR)
  target_compile_options(montaro_options INTERFACE -Werror)
endif()
if(MONTARO_SANITIZE)
  target_compile_options(montaro_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(montaro_options INTERFACE -fsanitize=address,undefined)
endif()

if(MONTARO_FUZZ)
  # Coverage for the libraries too, so the fuzzers see inside them.
  target_compile_options(montaro_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Folder of the test data that nobody on the project wrote; tests skip, with a message, when it is absent.
set(MONTARO_SHARED_DATA "${CMAKE_SOURCE_DIR}/../shared/data" CACHE PATH "Recorded receiver data and tracks")

# montaro_library(name SOURCES ... [LINKS ...]): one static library per top folder.
function(montaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE montaro_options PUBLIC ${ARG_LINKS})
endfunction()

# montaro_test(name SOURCES ... LINKS ...): one GoogleTest executable registered with CTest.
function(montaro_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE montaro_options ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    MONTARO_SHARED_DATA="${MONTARO_SHARED_DATA}"
    MONTARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MONTARO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Tests never read or write the registry file of the user who runs them.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
endfunction()

# montaro_fuzzer(name SOURCES ... LINKS ...): one libFuzzer target.
function(montaro_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE montaro_options ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY MONTARO_FUZZERS ${name})
endfunction()

# montaro_bench(name SOURCES ... LINKS ...): one Google Benchmark executable.
function(montaro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE montaro_options ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
macro(montaro_add_subfolders)
  file(GLOB _montaro_subs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _montaro_subs)
  foreach(_sub ${_montaro_subs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_sub} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/CMakeLists.txt)
      add_subdirectory(${_sub})
    endif()
  endforeach()
endmacro()
