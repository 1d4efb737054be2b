include(CTest)
include(ExternalProject)
find_package(GTest REQUIRED)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# The text logic of both programs: no system calls, so it builds here too.
set(TEXT_LOGIC_SOURCES
  ${PROJECT_SOURCE_DIR}/common/text.cpp
  ${PROJECT_SOURCE_DIR}/common/tail.cpp
  ${PROJECT_SOURCE_DIR}/common/presence.cpp
  ${PROJECT_SOURCE_DIR}/setup/run_rules.cpp
  ${PROJECT_SOURCE_DIR}/setup/list/list_rules.cpp
  ${PROJECT_SOURCE_DIR}/setup/system/log_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/commands.cpp
  ${PROJECT_SOURCE_DIR}/setup/command_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/list/delete_list_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/removal/folder_paths.cpp
  ${PROJECT_SOURCE_DIR}/setup/system/file_identity.cpp
  ${PROJECT_SOURCE_DIR}/setup/system/path_walk.cpp
  ${PROJECT_SOURCE_DIR}/setup/system/system_rules.cpp
  ${PROJECT_SOURCE_DIR}/setup/removal/handoff_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/list/lock_rules.cpp
  ${PROJECT_SOURCE_DIR}/setup/system/box_text_rules.cpp)

# The Windows programs and test helpers, one sub-build per architecture.
# Each sub-build configures this same tree with a mingw-w64 toolchain file.
function(add_windows_build arch)
  ExternalProject_Add(windows-${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows-${arch}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-${arch}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=${CMAKE_BINARY_DIR}/dist/${arch}
      ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR>)
endfunction()
add_windows_build(x64)
# This machine cannot run 32-bit programs: the x86 build is checked statically.
add_windows_build(x86 -DBUILD_TEST_HELPERS=OFF)
set(WINDOWS_X64_DIR ${CMAKE_BINARY_DIR}/windows-x64)

add_subdirectory(tests/host)
add_subdirectory(tests/static)
add_subdirectory(tests/wine)

# The text logic again under clang's sanitizers, and its fuzz targets.
ExternalProject_Add(sanitized
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz
  BINARY_DIR ${CMAKE_BINARY_DIR}/sanitized
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
add_test(NAME unit_tests_sanitized COMMAND ${CMAKE_BINARY_DIR}/sanitized/unit_tests_sanitized)
set(FUZZ_SECONDS 20 CACHE STRING "How long each fuzz target runs in the tests")
foreach(target tail handoff delete_list paths lock)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${target})
  file(MAKE_DIRECTORY ${corpus} ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  add_test(NAME fuzz_${target}
    COMMAND ${CMAKE_BINARY_DIR}/sanitized/fuzz_${target}
      -max_total_time=${FUZZ_SECONDS} -print_final_stats=1
      -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/
      ${corpus} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${target})
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 300)
endforeach()

# The kit in dist/ carries what the guide links: the guide with its
# pictures, and the samples' sources (the NSIS include among them), beside
# the programs of both architectures.
add_custom_target(kit ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs ${CMAKE_BINARY_DIR}/dist/docs
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/samples
    ${CMAKE_BINARY_DIR}/dist/samples
  DEPENDS windows-x64 windows-x86)
add_test(NAME kit_links
  COMMAND sh ${PROJECT_SOURCE_DIR}/tests/static/check_kit.sh ${CMAKE_BINARY_DIR}/dist)
