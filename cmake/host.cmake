include(CTest)
include(ExternalProject)
find_package(GTest REQUIRED)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

# The text logic of both programs: no system calls, so it builds here too.
set(TEXT_LOGIC_SOURCES
  ${PROJECT_SOURCE_DIR}/common/text.cpp
  ${PROJECT_SOURCE_DIR}/common/tail.cpp
  ${PROJECT_SOURCE_DIR}/setup/commands.cpp
  ${PROJECT_SOURCE_DIR}/setup/command_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/delete_list_lines.cpp
  ${PROJECT_SOURCE_DIR}/setup/folder_paths.cpp)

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
set(WINDOWS_X64_DIR ${CMAKE_BINARY_DIR}/windows-x64)

add_subdirectory(tests/host)
add_subdirectory(tests/wine)
