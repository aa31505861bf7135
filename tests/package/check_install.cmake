# Installs the build with DESTDIR as a package build does and checks the file
# list against EXPECTED, then that the installed program and page work.
# Usage: cmake -DBUILD_DIR=... -DDESTDIR=... -DEXPECTED=... -DSOURCE_DIR=... -P check_install.cmake
file(REMOVE_RECURSE ${DESTDIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DESTDIR}
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result
  OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${DESTDIR} LIST_DIRECTORIES false ${DESTDIR}/*)
list(SORT installed)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed "${installed}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# Installed files and their sources; a .gz must hold its source.
foreach(pair "share/man/man1/aliasconv.1.gz=docs/aliasconv.1"
             "share/man/man1/aliascheck.1.gz=docs/aliascheck.1"
             "share/doc/aliasconv/changelog.gz=packaging/changelog"
             "share/doc/aliasconv/examples/aliases.old=examples/aliases.old"
             "share/doc/aliasconv/examples/aliases.new=examples/aliases.new"
             "share/doc/aliasconv/format.md=docs/format.md"
             "share/doc/aliasconv/checking.md=docs/checking.md"
             "share/doc/aliasconv/editors.md=docs/editors.md"
             "share/doc/aliasconv/recipes.md=docs/recipes.md"
             "share/doc/aliasconv/messages.md=docs/messages.md"
             "share/doc/aliasconv/replacing.md=docs/replacing.md")
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 installedFile)
  list(GET pair 1 sourceFile)
  set(installedPath ${DESTDIR}/usr/${installedFile})
  if(installedFile MATCHES "\\.gz$")
    # gzip -n: no name and no time in the header (flags, then the time).
    file(READ ${installedPath} header LIMIT 8 HEX)
    if(NOT header MATCHES "^1f8b080000000000$")
      message(FATAL_ERROR "${installedFile} is not a gzip file without name and time: ${header}")
    endif()
    set(installedPath ${DESTDIR}/unpacked/${installedFile})
    get_filename_component(unpackedDir ${installedPath} DIRECTORY)
    file(MAKE_DIRECTORY ${unpackedDir})
    execute_process(
      COMMAND gzip -dc ${DESTDIR}/usr/${installedFile}
      OUTPUT_FILE ${installedPath}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip -dc ${installedFile} failed: ${result}")
    endif()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${installedPath} ${SOURCE_DIR}/${sourceFile}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${installedFile} is not ${sourceFile}")
  endif()
endforeach()

# Debian's copyright file: the holder and the terms of LICENSE, each line of
# the terms indented by one blank and an empty line written as " .".
file(READ ${DESTDIR}/usr/share/doc/aliasconv/copyright copyright)
file(READ ${SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "\nCopyright: ([^\n]*)\nLicense: Expat\n(.*)$" fields "${copyright}")
set(holder "${CMAKE_MATCH_1}")
set(body "${CMAKE_MATCH_2}")
if(NOT body MATCHES "^ " OR body MATCHES "\n[^ ]")
  message(FATAL_ERROR "the copyright file's licence text has a line not indented by a blank:\n${copyright}")
endif()
string(REGEX REPLACE "\n \\.\n" "\n\n" terms "${body}")
string(REGEX REPLACE "(^|\n) " "\\1" terms "${terms}")
string(FIND "${license}" "Copyright (c) ${holder}\n\n${terms}" at)
if(holder STREQUAL "" OR NOT terms MATCHES "^Permission" OR at EQUAL -1)
  message(FATAL_ERROR "the copyright file does not carry LICENSE:\n${copyright}")
endif()

# Wrong usage is the one run that needs no files: status 1 and the usage text.
execute_process(
  COMMAND ${DESTDIR}/usr/bin/aliasconv
  RESULT_VARIABLE status
  ERROR_VARIABLE usage)
if(NOT status EQUAL 1 OR NOT usage MATCHES "usage: .*aliasconv old_alias_file new_alias_file")
  message(FATAL_ERROR "the installed program did not run: status ${status}, ${usage}")
endif()
