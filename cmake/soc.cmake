# Shared build settings and the helpers every module uses.

set(SOC_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(SOC_WERROR)
  list(APPEND SOC_WARNINGS -Werror)
endif()
add_compile_options(${SOC_WARNINGS})
# Release is optimised as the tested build is (-O2): GCC 12's -O3 inlining of libstdc++'s string
# and vector copies raises false -Wrestrict / -Warray-bounds / -Wstringop-overflow reports.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# The board routes libc calls at link time; fortified entry points (__open_2 ...) would bypass it.
add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=0)

if(SOC_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SOC_SANITIZE STREQUAL "fuzz")
  # Coverage for libFuzzer in every object; undefined behaviour stops the run like a crash.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(SOC_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# soc_add_program(NAME SOURCES ... LIBS ...)
# A program of the device: it links the board, which routes the device's paths.
function(soc_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} soc_board)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/programs)
  set_property(GLOBAL APPEND PROPERTY SOC_DEVICE_TARGETS ${name})
endfunction()

# soc_add_window_program(NAME [SOURCES ...] LIBS ...)
# A window program: the shared main (common/entry) over the program's WinMain, linked with
# soc_window_program (the platform stand-in, the shared controls and dialogs, the entry glue).
# The glue calls the program's WinMain: named first, it stands before the program's libraries on
# the link line.
function(soc_add_window_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  soc_add_program(${name} SOURCES ${PROJECT_SOURCE_DIR}/common/entry/main.cpp ${P_SOURCES}
                  LIBS soc_entry_glue ${P_LIBS} soc_window_program)
endfunction()

# soc_add_resources(PROGRAM LIST [DIR dir])
# The program's resource file (build/programs/PROGRAM.res, or DIR/PROGRAM.res) from its list;
# the lists it includes and the pictures it draws from are dependencies (zarres' depfile).
function(soc_add_resources name list)
  cmake_parse_arguments(R "" "DIR" "" ${ARGN})
  if(NOT R_DIR)
    set(R_DIR ${CMAKE_BINARY_DIR}/programs)
  endif()
  get_filename_component(list_abs ${list} ABSOLUTE)
  add_custom_command(OUTPUT ${R_DIR}/${name}.res
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${R_DIR}
                     COMMAND zarres ${list_abs} ${R_DIR}/${name}.res ${R_DIR}/${name}.res.d
                     DEPFILE ${R_DIR}/${name}.res.d
                     DEPENDS zarres ${list_abs} VERBATIM)
  add_custom_target(${name}_res ALL DEPENDS ${R_DIR}/${name}.res)
  set_property(GLOBAL APPEND PROPERTY SOC_DEVICE_TARGETS ${name}_res)
endfunction()

# soc_add_gtest(NAME SOURCES ... LIBS ... [FIXTURES ...])
# A GoogleTest binary; every test case runs as its own process with a fresh device root.
# FIXTURES names CTest fixtures the cases need (test_media: the generated sample media).
function(soc_add_gtest name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} soc_testing soc_board GTest::gtest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(T_PROPS TIMEOUT ${T_TIMEOUT})
  if(T_FIXTURES)
    list(APPEND T_PROPS FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  # Tests that measure short real-time waits run alone, away from the suite's load; they are
  # the only ones the test command runs again after a failure (label "realtime").
  if(T_SERIAL)
    list(APPEND T_PROPS RUN_SERIAL TRUE LABELS realtime)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${T_PROPS})
endfunction()
