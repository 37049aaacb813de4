# Debian's hardening build flags, as dpkg-buildflags gives them with every hardening feature on
# (stack protector and clash protection, format checks, _FORTIFY_SOURCE, read-only relocations
# bound at load time): the ordinary build is what scripts/package.sh packs, and lintian checks
# its programs and library for them. Optimisation, debug information and path maps stay the
# build type's and ccache's (CMakeLists.txt). Not in a sanitizer or fuzz build, whose runtime
# takes the place of the fortified calls; _FORTIFY_SOURCE needs optimisation, so not in Debug.
if(PELISK_SANITIZE OR PELISK_FUZZ)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "dpkg-buildflags is missing: the build's hardening flags need it. scripts/deps.sh "
                      "installs it (the Debian package dpkg-dev).")
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-f(file|debug|macro)-prefix-map=.*)$")
  set(PELISK_HARDENING_${kind} ${flags})
endforeach()
foreach(f IN LISTS PELISK_HARDENING_CPPFLAGS PELISK_HARDENING_CXXFLAGS)
  if(f MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${f}>)
  else()
    add_compile_options(${f})
  endif()
endforeach()
add_link_options(${PELISK_HARDENING_LDFLAGS})
message(STATUS "Hardening: ${PELISK_HARDENING_CPPFLAGS} ${PELISK_HARDENING_CXXFLAGS} ${PELISK_HARDENING_LDFLAGS}")
