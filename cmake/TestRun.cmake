# Every test runs through pelisk_test_run (cmake/test_run.cpp): a home and XDG folders of its
# own, made before and removed after, and nothing it started left running when it ends or is
# killed at its time limit.
#
# add_test is wrapped here, before any folder adds its tests, so a test added anywhere (a
# module's, a tool's, one written by hand) gets the launcher without asking for it. The
# launcher is a program, so a target named as the test's command is given as its file.
add_executable(pelisk_test_run ${CMAKE_CURRENT_LIST_DIR}/test_run.cpp)

# The main of the GoogleTest programs, in place of gtest_main: a test program run by hand gets
# a home of its own too. With it the allocation probe (platform/base/allocation_probe_testing.h),
# whose counting operator new and malloc every program that links it gets: the test programs
# only, never the benchmarks, which measure the allocator the program's users get.
add_library(pelisk_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp ${CMAKE_CURRENT_LIST_DIR}/allocation_probe.cpp)
target_include_directories(pelisk_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pelisk_test_main PUBLIC GTest::gtest GTest::gmock)

function(add_test)
  if(NOT ARGV0 STREQUAL "NAME")
    message(FATAL_ERROR "add_test(${ARGV0} ...): use add_test(NAME <name> COMMAND ...), so the test runs through pelisk_test_run")
  endif()
  cmake_parse_arguments(T "COMMAND_EXPAND_LISTS" "NAME;WORKING_DIRECTORY" "COMMAND;CONFIGURATIONS" ${ARGN})
  if(NOT T_COMMAND)
    message(FATAL_ERROR "add_test(NAME ${T_NAME}): no COMMAND")
  endif()
  list(POP_FRONT T_COMMAND program)
  # A program of the build that a test runs brings the launcher with it: a test program built
  # alone (cmake --build build --target <its target>) then runs under CTest too.
  foreach(arg IN ITEMS ${program} ${T_COMMAND})
    if(arg MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
      set(arg ${CMAKE_MATCH_1})
    endif()
    if(TARGET ${arg} AND NOT arg STREQUAL "pelisk_test_run")
      add_dependencies(${arg} pelisk_test_run)
    endif()
  endforeach()
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(args NAME ${T_NAME} COMMAND $<TARGET_FILE:pelisk_test_run> ${program} ${T_COMMAND})
  if(T_WORKING_DIRECTORY)
    list(APPEND args WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  endif()
  if(T_CONFIGURATIONS)
    list(APPEND args CONFIGURATIONS ${T_CONFIGURATIONS})
  endif()
  if(T_COMMAND_EXPAND_LISTS)
    list(APPEND args COMMAND_EXPAND_LISTS)
  endif()
  _add_test(${args})
  # A test that cannot run here (a script that needs root, run by a user) says why and exits 77:
  # CTest reports it as skipped, apart from the passed ones, and scripts/test.sh lists it with
  # its reason (tools/deps/skipped_cases.py).
  set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# The dependency above, as the build tool sees it.
if(CMAKE_GENERATOR MATCHES "Ninja")
  add_test(NAME test_program_builds_its_launcher
           COMMAND ${CMAKE_MAKE_PROGRAM} -C ${PROJECT_BINARY_DIR} -t query platform/base/platform_base_test)
  set_tests_properties(test_program_builds_its_launcher PROPERTIES PASS_REGULAR_EXPRESSION "\\|\\| pelisk_test_run")
endif()

# A program the tests run: found, or the configure stops saying which package brings it. A test
# whose tool is missing never leaves the run silently (scripts/deps.sh installs them all).
#
#   project_require_program(<variable> <program> <Debian package> <what needs it>)
function(project_require_program var program package why)
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR "${program} is missing: ${why} need it. scripts/deps.sh installs it "
                        "(the Debian package ${package}).")
  endif()
endfunction()
