# Writes a manual page from its template: its date (the .TH line's @DATA_MANUAL@, "dezembro de
# 2026") is the month of SOURCE_DATE_EPOCH when it is set, else of the sources' last commit,
# else today's, as scripts/package.sh dates the package's changelog.
#
#   cmake -DIN=<template> -DOUT=<page> -DSOURCE=<source folder> -DPROJECT_VERSION=<version> -P pagina_manual.cmake
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself.
string(TIMESTAMP mes "%m" UTC)
string(TIMESTAMP ano "%Y" UTC)
set(meses janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro)
math(EXPR i "${mes} - 1")
list(GET meses ${i} nome)
set(DATA_MANUAL "${nome} de ${ano}")
configure_file("${IN}" "${OUT}" @ONLY)
