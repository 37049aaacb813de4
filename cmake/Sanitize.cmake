# AddressSanitizer and UBSan (PELISK_SANITIZE, and the fuzzers' build).
#
# The libraries under us keep memory for the life of the process and never free it:
# fontconfig's configuration and caches, D-Bus's, SDL's and Mesa's X11 and GL state under
# Xvfb. The leak checker reports those at exit; tools/sanitize/lsan.supp names them, narrowly
# enough that leaks of our own code, also those of objects we take from these libraries and
# never give back, are still reported. The file is built into every program (through
# platform_base, which every program links), so the tests of a sanitizer build pass with
# no setting of their own.
if(PELISK_SANITIZE OR PELISK_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)

  set(lsan_supp ${PROJECT_SOURCE_DIR}/tools/sanitize/lsan.supp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lsan_supp})
  file(READ ${lsan_supp} PELISK_LSAN_SUPPRESSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/tools/sanitize/lsan_suppressions.cpp.in
                 ${PROJECT_BINARY_DIR}/sanitize/lsan_suppressions.cpp @ONLY)
endif()
