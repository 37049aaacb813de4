# One folder is one module: a static library of its sources, a test program of its
# *_test.cpp files, an optional support library of its *_testing.cpp files (fixtures other
# modules' tests may use) and, with PELISK_FUZZ, one fuzzer per *_fuzz.cpp.
#
#   project_module(<target> DEPS <module targets> PKGS <pkg-config names> LIBS <link items>)
#
# Sources are found by globbing, so adding a file needs no edit here.

set(PROJECT_TEST_ENV
  "PELISK_DISPLAY=headless"
  "PELISK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "PELISK_BINARY_DIR=${PROJECT_BINARY_DIR}")

# The test programs' own code (their *_test.cpp and *_testing.cpp files) is compiled with -Og in
# place of the build type's -O2: it is thin (what it drives is the libraries', built as the
# product is), while GoogleTest's macros expand to much code that -O2 optimised for nothing: two
# thirds of a fresh clone's build went to it. -Og keeps _FORTIFY_SOURCE, which needs some
# optimisation, and what the warnings see. The benchmarks keep the build type's flags.
function(project_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
endfunction()

function(project_module target)
  cmake_parse_arguments(M "" "" "DEPS;PKGS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  set(testing_sources "")
  set(fuzz_sources "")
  foreach(f IN LISTS all_sources)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${f})
    elseif(f MATCHES "_testing\\.cpp$")
      list(APPEND testing_sources ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources ${f})
    else()
      list(APPEND lib_sources ${f})
    endif()
  endforeach()

  set(pkg_targets "")
  foreach(p IN LISTS M_PKGS)
    string(MAKE_C_IDENTIFIER "PKG_${p}" var)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${p})
    endif()
    list(APPEND pkg_targets PkgConfig::${var})
  endforeach()

  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${M_DEPS} ${pkg_targets} ${M_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY PROJECT_MODULES ${target})
  # What the shared library must link when it is made of the modules' objects.
  set_property(GLOBAL APPEND PROPERTY PROJECT_EXTERNAL_LIBS ${pkg_targets} ${M_LIBS})

  if(testing_sources)
    add_library(${target}_testing STATIC ${testing_sources})
    project_test_code(${target}_testing)
    target_link_libraries(${target}_testing PUBLIC ${target} GTest::gtest)
    set_property(GLOBAL APPEND PROPERTY PROJECT_TESTING_LIBS ${target}_testing)
  endif()

  if(test_sources)
    add_executable(${target}_test ${test_sources})
    project_test_code(${target}_test)
    target_link_libraries(${target}_test PRIVATE ${target} ${M_TEST_LIBS} pelisk_test_main)
    if(testing_sources)
      target_link_libraries(${target}_test PRIVATE ${target}_testing)
    endif()
    # One CTest entry per program: database fixtures start one private server per
    # program, not one per case. PROJECT_TEST_ARGS, empty unless the program's cases are
    # shared among entries (project_test_parts below), adds to its command line.
    add_test(NAME ${target} COMMAND ${target}_test --gtest_brief=1
             $<TARGET_PROPERTY:${target}_test,PROJECT_TEST_ARGS>
             WORKING_DIRECTORY ${PROJECT_BINARY_DIR} COMMAND_EXPAND_LISTS)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${PROJECT_TEST_ENV}" TIMEOUT 1200)
  endif()

  if(PELISK_FUZZ)
    foreach(f IN LISTS fuzz_sources)
      get_filename_component(name ${f} NAME_WE)
      add_executable(${name} ${f})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${name} PRIVATE ${target})
      set_property(GLOBAL APPEND PROPERTY PROJECT_FUZZERS ${name})
    endforeach()
  endif()
endfunction()
# A module whose tests include some that show windows through the sdl display on an X server
# of their own: those (the gtest filter) run again as <target>_xvfb on an Xvfb of their own
# (cmake/xvfb_run.sh), while the ordinary run of the module's tests hides any X server, so they
# skip there. A part that takes long gets an entry of its own: a second call with its own
# filter, NAME and TIMEOUT (seconds; 300 by default), its cases left out of the first filter.
# WM names a window manager that runs on that X server too (the tests read it from
# PELISK_TEST_WM); PROCESSORS the processors the run keeps busy (1 by default); SCREEN the X
# server's screen (1280x1024x24 by default).
#
#   project_xvfb_tests(<module target> <gtest filter> [NAME <test name>] [TIMEOUT <seconds>]
#                      [WM <window manager>] [PROCESSORS <n>] [SCREEN <width>x<height>x<depth>])
function(project_xvfb_tests target filter)
  cmake_parse_arguments(X "" "NAME;TIMEOUT;WM;PROCESSORS;SCREEN" "" ${ARGN})
  if(NOT TARGET ${target}_test)
    return()
  endif()
  if(NOT X_NAME)
    set(X_NAME ${target}_xvfb)
  endif()
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 300)
  endif()
  if(NOT X_SCREEN)
    set(X_SCREEN 1280x1024x24)
  endif()
  if(PELISK_SANITIZE)
    # Every program runs two to three times slower under the sanitizers, its windows too.
    math(EXPR X_TIMEOUT "${X_TIMEOUT} * 3")
  endif()
  set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "DISPLAY=")
  project_require_program(XVFB_PROGRAM Xvfb xvfb "the X server tests (${X_NAME})")
  add_test(NAME ${X_NAME}
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/xvfb_run.sh ${X_SCREEN}
                   $<TARGET_FILE:${target}_test> --gtest_filter=${filter} --gtest_brief=1
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${X_NAME} PROPERTIES
                       ENVIRONMENT "PELISK_DISPLAY=sdl;PELISK_SOURCE_DIR=${PROJECT_SOURCE_DIR};PELISK_BINARY_DIR=${PROJECT_BINARY_DIR}"
                       TIMEOUT ${X_TIMEOUT})
  if(X_WM)
    project_require_program(XVFB_WM_${X_WM} ${X_WM} ${X_WM} "the X server tests under a window manager (${X_NAME})")
    # The run starts once the manager shows windows (cmake/x_wait_wm.cpp).
    if(NOT TARGET pelisk_x_wait_wm)
      if(NOT TARGET PkgConfig::PKG_x11)
        pkg_check_modules(PKG_x11 REQUIRED IMPORTED_TARGET GLOBAL x11)
      endif()
      add_executable(pelisk_x_wait_wm ${PROJECT_SOURCE_DIR}/cmake/x_wait_wm.cpp)
      target_include_directories(pelisk_x_wait_wm PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(pelisk_x_wait_wm PRIVATE PkgConfig::PKG_x11)
    endif()
    add_dependencies(${target}_test pelisk_x_wait_wm)
    set_property(TEST ${X_NAME} APPEND PROPERTY ENVIRONMENT
                 "XVFB_WM=${X_WM};PELISK_TEST_WM=${X_WM};XVFB_WM_WAIT=$<TARGET_FILE:pelisk_x_wait_wm>")
  endif()
  if(X_PROCESSORS)
    set_tests_properties(${X_NAME} PROPERTIES PROCESSORS ${X_PROCESSORS})
  endif()
endfunction()

# A module whose program takes long as one entry (most of its time a server's real work:
# backups, restores, a server killed and started again) runs as several entries side by side,
# each with a part of the cases: <entry name> <gtest filter> pairs, the filters as gtest's
# (patterns joined by ":"). A case goes to the first part whose filter it matches, and the
# module's own entry keeps every case of no part, so each case runs once and a case added
# later runs without a word here. Each part starts its own private server and has the module
# entry's environment and time limit; call this once that entry has its environment (after
# project_xvfb_tests). The parts and the module's entry print every case as it starts and its
# time (not gtest's brief output), so a part stopped at its time limit names the case it was
# in, and the slow cases can be read from CTest's log to balance the parts.
#
#   project_test_parts(<module target> <entry name> <gtest filter> [<entry name> <gtest filter>...])
function(project_test_parts target)
  if(NOT TEST ${target})
    return()
  endif()
  get_test_property(${target} ENVIRONMENT env)
  get_test_property(${target} TIMEOUT timeout)
  set(parts ${ARGN})
  set(taken "")
  while(parts)
    list(POP_FRONT parts name filter)
    if(NOT filter)
      message(FATAL_ERROR "project_test_parts(${target}): the part ${name} has no filter")
    endif()
    set(own "${filter}")
    if(taken)
      string(APPEND own "-${taken}")
      string(APPEND taken ":${filter}")
    else()
      set(taken "${filter}")
    endif()
    add_test(NAME ${name} COMMAND ${target}_test --gtest_filter=${own}
             WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
  endwhile()
  set_property(TARGET ${target}_test PROPERTY PROJECT_TEST_ARGS --gtest_brief=0 "--gtest_filter=*-${taken}")
endfunction()

# A module whose program takes long as one entry, its cases many and of many suites, runs as
# <count> entries side by side: the module's own entry and <target>_shard2 ... <target>_shard<count>,
# each with a share of the suites (whole suites, dealt in the test program's main,
# cmake/test_main.cpp), its own private server, the module entry's environment and time limit.
# A suite added later goes to a shard without a word here. COST starts them before the short
# entries: a fresh clone has no timings of earlier runs, and a long program started last kept
# the whole run waiting for it. Call it once the module's entry has its environment (after
# project_xvfb_tests); not with project_test_parts, whose filters a shard would have to meet.
#
#   project_test_shards(<module target> <count> <cost>)
function(project_test_shards target count cost)
  if(NOT TEST ${target})
    return()
  endif()
  get_test_property(${target} ENVIRONMENT env)
  get_test_property(${target} TIMEOUT timeout)
  set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "PELISK_TEST_SHARD=1/${count}")
  set_tests_properties(${target} PROPERTIES COST ${cost})
  foreach(i RANGE 2 ${count})
    add_test(NAME ${target}_shard${i} COMMAND ${target}_test --gtest_brief=1
             WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${target}_shard${i} PROPERTIES ENVIRONMENT "${env};PELISK_TEST_SHARD=${i}/${count}"
                         TIMEOUT ${timeout} COST ${cost})
  endforeach()
endfunction()

# A fuzz tree (PELISK_FUZZ) is for its fuzzers: its default target builds them and what they
# link, and leaves out the test programs, benchmarks and tools, which nobody runs there (a
# test builds such a tree whole from a fresh folder: tools/sanitize/fuzz_build_check.sh).
# Called once every folder has added its targets.
function(project_fuzz_tree_default)
  get_property(fuzzers GLOBAL PROPERTY PROJECT_FUZZERS)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(t IN_LIST fuzzers OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/OptionalDeps.cmake)
