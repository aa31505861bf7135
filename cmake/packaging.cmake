# Install rules and packages: a Debian package on Linux, a ZIP on Windows.
# Every program of ALIASCONV_PROGRAMS that this build defines goes in, with
# its manual page docs/NAME.1.
include(GNUInstallDirs)

set(ALIASCONV_INSTALLED_PROGRAMS)
foreach(program IN LISTS ALIASCONV_PROGRAMS)
  if(TARGET ${program})
    list(APPEND ALIASCONV_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME aliasconv)
set(CPACK_PACKAGE_VENDOR "aliasconv maintainers")
set(CPACK_PACKAGE_CONTACT "aliasconv maintainers <maintainers@users.noreply.c-seed-407cdd08.example>")

if(WIN32)
  # A ZIP is unpacked into one folder and run from there: keep it flat, with
  # the manual as text, since Windows has no man.
  set(ALIASCONV_BIN_DESTINATION .)
  set(ALIASCONV_DOC_DESTINATION .)
  find_program(ALIASCONV_GROFF groff)
  if(NOT ALIASCONV_GROFF)
    message(WARNING "groff not found (Debian: groff-base): the ZIP carries the manual pages' sources, not their text")
  endif()
  foreach(program IN LISTS ALIASCONV_INSTALLED_PROGRAMS)
    set(page ${CMAKE_CURRENT_SOURCE_DIR}/docs/${program}.1)
    if(NOT ALIASCONV_GROFF)
      install(FILES ${page} DESTINATION .)
      continue()
    endif()
    set(text ${CMAKE_CURRENT_BINARY_DIR}/${program}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${ALIASCONV_GROFF} -DPAGE=${page} -DTEXT=${text}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/render_manual.cmake
      DEPENDS ${page} cmake/render_manual.cmake
      COMMENT "Rendering the manual page of ${program} as text")
    add_custom_target(${program}_manual_text ALL DEPENDS ${text})
    install(FILES ${text} DESTINATION .)
  endforeach()
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  set(ALIASCONV_BIN_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(ALIASCONV_DOC_DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Manual pages and the changelog are installed compressed, as Debian wants
  # them; -n leaves name and time out, so the package builds the same twice.
  find_program(ALIASCONV_GZIP gzip)
  if(NOT ALIASCONV_GZIP)
    message(FATAL_ERROR "gzip not found (Debian: gzip)")
  endif()
  set(compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  set(compressed)
  function(aliasconv_compress source name)
    add_custom_command(
      OUTPUT ${compressed_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${compressed_dir}/${name}
      COMMAND ${ALIASCONV_GZIP} -9nf ${compressed_dir}/${name}
      DEPENDS ${source}
      COMMENT "Compressing ${name}")
    set(compressed ${compressed} ${compressed_dir}/${name}.gz PARENT_SCOPE)
  endfunction()
  foreach(program IN LISTS ALIASCONV_INSTALLED_PROGRAMS)
    aliasconv_compress(${CMAKE_CURRENT_SOURCE_DIR}/docs/${program}.1 ${program}.1)
    install(FILES ${compressed_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # Debian's format of a native package's changelog.
  aliasconv_compress(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog changelog)
  install(FILES ${compressed_dir}/changelog.gz DESTINATION ${ALIASCONV_DOC_DESTINATION})
  add_custom_target(aliasconv_compressed_docs ALL DEPENDS ${compressed})

  # Debian's machine-readable copyright file, its licence text taken from
  # LICENSE: a paragraph's lines indented by one blank, an empty line as " .".
  file(READ LICENSE license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE packaging/copyright.in)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${license}")
  set(ALIASCONV_COPYRIGHT "${CMAKE_MATCH_1}")
  string(FIND "${license}" "Permission is hereby granted" terms)
  if(ALIASCONV_COPYRIGHT STREQUAL "" OR terms EQUAL -1)
    message(FATAL_ERROR "LICENSE holds no copyright line or no MIT terms")
  endif()
  string(SUBSTRING "${license}" ${terms} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " ALIASCONV_LICENSE_TEXT " ${license}")
  configure_file(packaging/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${ALIASCONV_DOC_DESTINATION})
endif()

install(TARGETS ${ALIASCONV_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${ALIASCONV_BIN_DESTINATION})
if(NOT WIN32 AND CMAKE_STRIP)
  # A stripped install (cpack, cmake --install --strip) also drops the
  # compilers' notes, as Debian's own packages do.
  foreach(program IN LISTS ALIASCONV_INSTALLED_PROGRAMS)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(
          COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ALIASCONV_BIN_DESTINATION}/${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()
install(FILES docs/format.md docs/checking.md docs/editors.md docs/recipes.md docs/messages.md
              docs/replacing.md DESTINATION ${ALIASCONV_DOC_DESTINATION})
install(FILES examples/aliases.old examples/aliases.new DESTINATION ${ALIASCONV_DOC_DESTINATION}/examples)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert mail alias files to the new fixed-column format")
set(CPACK_PACKAGE_DESCRIPTION "\
aliasconv reads a mail alias file in the older text format (comments,
escapes, continuation lines) and, only if the whole file is accepted, writes
the same aliases in the newer fixed-column format with CR LF line ends.
Comments are not carried over. aliascheck reports every problem of an old
file by file and line before it is converted, including what the conversion
would change without a word.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION mail)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  find_program(ALIASCONV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(ALIASCONV_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  elseif(ALIASCONV_LINK STREQUAL "static-cxx")
    # Without dpkg-dev, name what a g++ 12 build on Debian 12 links against.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libacl1 (>= 2.2.23), libattr1 (>= 1:2.4.44), libc6 (>= 2.36)")
  elseif(ALIASCONV_LINK STREQUAL "shared")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libacl1 (>= 2.2.23), libattr1 (>= 1:2.4.44), libc6 (>= 2.36), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
  endif()
endif()

include(CPack)
