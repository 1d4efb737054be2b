# The programs name their libraries themselves; mingw's default list would
# drag in more system libraries than the few they use.
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The programs: no C run-time, own entry, few system libraries.
# -Oz over -Os: smaller still, at the price of a few slower instructions
# that these programs, which mostly wait for the system, never notice.
set(PROGRAM_COMPILE_OPTIONS
  -Oz -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-builtin -fno-tree-loop-distribute-patterns -fno-ident
  -falign-functions=1 -falign-jumps=1 -falign-loops=1 -falign-labels=1
  -Wall -Wextra -Werror)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  set(PROGRAM_ENTRY _ProgramStart)
else()
  set(PROGRAM_ENTRY ProgramStart)
  # Addresses relative to the instruction: the code holds no absolute
  # address, so the one relocation common/start.cpp gives is all the loader
  # needs to move the image.
  list(APPEND PROGRAM_COMPILE_OPTIONS -mcmodel=small)
endif()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
  # The programs install no exception handler: the flag says so, and the
  # system then dispatches to none planted in their image.
  set(PROGRAM_ARCH_LINK_OPTIONS -Wl,--no-seh)
endif()
set(PROGRAM_LINK_OPTIONS
  -nostdlib -mwindows -s -e ${PROGRAM_ENTRY} ${PROGRAM_ARCH_LINK_OPTIONS}
  -Wl,--dynamicbase -Wl,--nxcompat
  -Wl,--fatal-warnings -Wl,--gc-sections -Wl,--no-insert-timestamp
  -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/compact.ld)

set(COMMON_SOURCES
  common/start.cpp common/message.cpp common/memory.cpp
  common/text.cpp common/tail.cpp common/presence.cpp)

option(SETUP_REQUIRES_ADMINISTRATOR
  "Build setup to ask for administrator rights, for engines that need them" OFF)

# Each program carries a manifest (execution level, supported systems) and
# version information taken from the project version.
# A fourth argument is a line added to the resource file, such as an
# include of more resources.
function(add_program_resources name description level)
  set(PROGRAM_EXTRA_RESOURCES "${ARGN}")
  set(PROGRAM_NAME ${name})
  set(PROGRAM_DESCRIPTION ${description})
  set(EXECUTION_LEVEL ${level})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources)
  configure_file(resources/program.manifest.in ${out}/${name}.manifest @ONLY)
  configure_file(resources/program.rc.in ${out}/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${out}/${name}.rc)
  set_property(SOURCE ${out}/${name}.rc APPEND PROPERTY OBJECT_DEPENDS ${out}/${name}.manifest)
endfunction()

# A host tool that points the relocation directory at the relocations, gives
# back the header room the linker reserves but the programs do not use, and
# sets the checksum (see tools/compact_headers.cpp).
find_program(HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(COMPACT_HEADERS ${CMAKE_CURRENT_BINARY_DIR}/compact_headers)
add_custom_command(OUTPUT ${COMPACT_HEADERS}
  COMMAND ${HOST_CXX} -std=c++17 -O2 -o ${COMPACT_HEADERS}
    ${PROJECT_SOURCE_DIR}/tools/compact_headers.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/compact_headers.cpp)
add_custom_target(compact_headers_tool DEPENDS ${COMPACT_HEADERS})

# folder: the source folder where the shared box finds the program's
# box_calls.h; libraries: the system libraries it imports at load
# time.
function(add_program name folder libraries)
  add_executable(${name} WIN32 ${ARGN} ${COMMON_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${folder})
  add_dependencies(${name} compact_headers_tool)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${COMPACT_HEADERS} $<TARGET_FILE:${name}> ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  target_compile_options(${name} PRIVATE ${PROGRAM_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${PROGRAM_LINK_OPTIONS}
    -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  # libgcc brings ___chkstk_ms for frames over 4 KiB.
  target_link_libraries(${name} PRIVATE ${libraries} gcc)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX
    LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/compact.ld;${PROJECT_SOURCE_DIR}/tools/compact_headers.cpp")
  if(NOT ${name}_FOR_TESTS_ONLY)
    install(TARGETS ${name} RUNTIME DESTINATION .)
  endif()
endfunction()

# setup loads USER32 and SHELL32 only on the paths that use them: each costs
# tens of milliseconds at every start. Kestrowind always shows a box.
set(SETUP_SOURCES
  setup/main.cpp setup/installer.cpp setup/list/delete_list.cpp
  setup/handoff.cpp setup/removal/worker.cpp
  setup/system/processes.cpp setup/system/system_paths.cpp
  setup/system/file_removal.cpp setup/system/path_open.cpp setup/list/list_trust.cpp
  setup/system/system_calls.cpp setup/system/box_calls.cpp
  setup/removal/protected_folders.cpp setup/run_rules.cpp setup/list/list_rules.cpp
  setup/system/log_lines.cpp setup/system/log.cpp
  setup/commands.cpp setup/command_lines.cpp setup/list/delete_list_lines.cpp
  setup/removal/folder_paths.cpp setup/list/list_lock.cpp setup/system/account.cpp
  setup/system/file_identity.cpp setup/system/path_walk.cpp
  setup/system/system_rules.cpp setup/removal/handoff_lines.cpp
  setup/list/lock_rules.cpp setup/list/outer_lists.cpp setup/removal/closing_job.cpp
  setup/system/file_writers.cpp setup/system/box_text_rules.cpp setup/system/box_texts.cpp
  setup/system/own_file.cpp)
add_program(setup setup/system "kernel32;advapi32" ${SETUP_SOURCES})
# One translation unit: the compiler sees every routine at once and inlines
# or drops across files what a file-by-file build must keep callable. The
# order of the sources stays fixed, so the build stays reproducible.
# Measured on setup, each smaller by 32 to 256 bytes: no copies of small
# routines or of parts of routines into their callers, compare chains
# rather than jump tables for the few sparse switches, no shared tails, no
# values hoisted out of loops into registers saved around every call, and
# texts aligned as the ABI asks rather than padded for vector loads.
# Measured on setup together, smaller by about 600 bytes: values kept in
# registers saved once rather than saved around each call, and no copies
# of a routine's paths made to skip a test whose answer is known on one of
# them (the dominator and jump-threading passes).
# Measured on setup together, smaller by about 270 bytes: no values
# reloaded from memory replaced by copies kept alive across calls (full
# redundancy elimination), no code hoisted into shared paths, no branches
# turned into conditional moves of both sides, no stores dropped by a
# pass that then keeps larger frames, loops left as written, no strength
# reduction of address arithmetic, and no loads moved out of loops.
function(build_setup_as_one name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_compile_options(${name} PRIVATE -fwhole-program
    -fno-inline-small-functions -fno-partial-inlining -fno-jump-tables
    -fno-optimize-sibling-calls -fno-shrink-wrap -fno-tree-tail-merge
    -fno-move-loop-invariants -malign-data=abi
    -fno-caller-saves -fno-tree-dominator-opts -fno-thread-jumps
    -fno-tree-fre -fno-code-hoisting -fno-if-conversion -fno-tree-dse
    -fno-tree-loop-ivcanon -fno-tree-slsr -fno-gcse-lm)
endfunction()
build_setup_as_one(setup)
add_program(Kestrowind popper "kernel32;user32" popper/main.cpp)
# Kestrowind uses few of the shared text routines: each in a section of its
# own, the linker leaves the others out. (setup uses nearly all of them, and
# would only grow by the alignment of each section.)
target_compile_options(Kestrowind PRIVATE -ffunction-sections)
if(SETUP_REQUIRES_ADMINISTRATOR)
  set(SETUP_LEVEL requireAdministrator)
else()
  # Without a level, Windows' installer detection asks for administrator
  # rights merely because the file is called setup.
  set(SETUP_LEVEL asInvoker)
endif()
# setup's box texts, a table a language, in the same resource file: the
# linker joins the resources of one file only.
set(SETUP_TEXTS "#include \"${PROJECT_SOURCE_DIR}/resources/setup_texts.rc\"")
add_program_resources(setup "Runs the package's installer engine" ${SETUP_LEVEL} ${SETUP_TEXTS})
add_program_resources(Kestrowind "Shows its command line in a message box" asInvoker)

option(BUILD_TEST_HELPERS "Build the Windows helpers of the Wine tests" ON)
if(BUILD_TEST_HELPERS)
  add_subdirectory(tests/helpers)
  # setup as the tests build it to see the lock's wait end: its bound is 3
  # seconds instead of 10 minutes. Never shipped.
  set(setup_short_wait_FOR_TESTS_ONLY ON)
  add_program(setup_short_wait setup/system "kernel32;advapi32" ${SETUP_SOURCES})
  build_setup_as_one(setup_short_wait)
  target_compile_definitions(setup_short_wait PRIVATE TEST_LOCK_WAIT_BOUND=3000)
  add_program_resources(setup_short_wait "Runs the package's installer engine" asInvoker
    ${SETUP_TEXTS})
  # setup as built with SETUP_REQUIRES_ADMINISTRATOR: Wine 10 runs a plain
  # user's programs with a limited token, and this one elevated, so that
  # the checks of an elevated setup show under both Wines. Never shipped.
  set(setup_elevated_FOR_TESTS_ONLY ON)
  add_program(setup_elevated setup/system "kernel32;advapi32" ${SETUP_SOURCES})
  build_setup_as_one(setup_elevated)
  add_program_resources(setup_elevated "Runs the package's installer engine"
    requireAdministrator ${SETUP_TEXTS})
endif()

# The sample engine of the demonstration and the documentation.
add_executable(sample_engine samples/sample_engine.cpp)
target_compile_options(sample_engine PRIVATE -O2 -Wall -Wextra -municode)
target_link_options(sample_engine PRIVATE -static -mconsole -municode)
set_target_properties(sample_engine PROPERTIES OUTPUT_NAME run)
install(TARGETS sample_engine RUNTIME DESTINATION sample)

# The sample engine for an MSI package, in C.
enable_language(C)
add_executable(msi_engine samples/msi/msi_engine.c)
target_compile_options(msi_engine PRIVATE -O2 -Wall -Wextra -municode)
target_link_options(msi_engine PRIVATE -static -mconsole -municode)
set_target_properties(msi_engine PROPERTIES OUTPUT_NAME run
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/msi-sample)
install(TARGETS msi_engine RUNTIME DESTINATION sample-msi)
