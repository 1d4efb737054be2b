# The programs name their libraries themselves; mingw's default list would
# drag in more system libraries than the three they use.
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The programs: no C run-time, own entry, three system libraries.
set(PROGRAM_COMPILE_OPTIONS
  -Os -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-builtin -fno-tree-loop-distribute-patterns
  -ffunction-sections -fdata-sections -Wall -Wextra -Werror)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(PROGRAM_ENTRY _ProgramStart)
else()
  set(PROGRAM_ENTRY ProgramStart)
endif()
set(PROGRAM_LINK_OPTIONS
  -nostdlib -mwindows -s -e ${PROGRAM_ENTRY}
  -Wl,--fatal-warnings -Wl,--gc-sections -Wl,--no-insert-timestamp)

set(COMMON_SOURCES
  common/start.cpp common/message.cpp common/memory.cpp
  common/text.cpp common/tail.cpp)

function(add_program name)
  add_executable(${name} WIN32 ${ARGN} ${COMMON_SOURCES})
  target_compile_options(${name} PRIVATE ${PROGRAM_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${PROGRAM_LINK_OPTIONS})
  # libgcc brings ___chkstk_ms for frames over 4 KiB.
  target_link_libraries(${name} PRIVATE kernel32 user32 shell32 gcc)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

add_program(setup
  setup/main.cpp setup/installer.cpp setup/delete_list.cpp
  setup/handoff.cpp setup/worker.cpp
  setup/commands.cpp setup/command_lines.cpp setup/delete_list_lines.cpp
  setup/folder_paths.cpp)
add_program(Kestrowind popper/main.cpp)

option(BUILD_TEST_HELPERS "Build the Windows helpers of the Wine tests" ON)
if(BUILD_TEST_HELPERS)
  add_subdirectory(tests/helpers)
endif()

# The sample engine of the demonstration and the documentation.
add_executable(sample_engine samples/sample_engine.cpp)
target_compile_options(sample_engine PRIVATE -O2 -Wall -Wextra)
target_link_options(sample_engine PRIVATE -static -mconsole)
set_target_properties(sample_engine PROPERTIES OUTPUT_NAME run)
install(TARGETS sample_engine RUNTIME DESTINATION sample)
