# A manual page renders without a groff warning and names what its program
# offers: every message the converter can write, or, given HELP_SOURCE, every
# option of the help text in that source file and, given IDS_SOURCE, every
# finding ID of its table, as the tag of an entry.
# Usage: cmake -DGROFF=groff -DPAGE=aliasconv.1 -DSOURCE_DIR=... -P check_manual.cmake
#        cmake -DGROFF=groff -DPAGE=aliascheck.1 -DHELP_SOURCE=.../check_run.cc
#              -DIDS_SOURCE=.../findings.def -P check_manual.cmake
if(NOT GROFF)
  message("groff not found: the manual page is not checked")
  return()
endif()

execute_process(
  COMMAND ${GROFF} -ww -man -Tutf8 -z ${PAGE}
  RESULT_VARIABLE result
  ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -ww on ${PAGE}: status ${result}\n${warnings}")
endif()

execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE}
  OUTPUT_VARIABLE page)
string(REGEX REPLACE "[ \n]+" " " page "${page}")

function(require_in_page what pieces)
  foreach(piece ${pieces})
    string(FIND "${page}" "${piece}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the manual page does not mention the ${what} \"${piece}\"")
    endif()
  endforeach()
endfunction()

if(HELP_SOURCE)
  # The help text's option lines are string literals such as
  # "  -c, --code-page N  read ..." : the options stand before the two blanks
  # that open the description.
  file(STRINGS ${HELP_SOURCE} lines REGEX "^ *\"  +-")
  set(options "")
  foreach(line ${lines})
    string(REGEX MATCH "^ *\" +(-[^ ]*( -[^ ]*| [A-Z]+)*)" column "${line}")
    string(REGEX MATCHALL "--?[a-z][-a-z]*" lineOptions "${CMAKE_MATCH_1}")
    list(APPEND options ${lineOptions})
  endforeach()
  if(NOT options)
    message(FATAL_ERROR "no option line found in the help text of ${HELP_SOURCE}")
  endif()
  foreach(option ${options})
    # Whole: "-c" inside "--code-page" does not count.
    if(NOT page MATCHES "(^|[^-a-zA-Z])${option}([^-a-zA-Z]|$)")
      message(FATAL_ERROR "the manual page does not mention the option \"${option}\"")
    endif()
  endforeach()
  if(IDS_SOURCE)
    # The list's rows: FINDING(kName, "the-id", ...
    file(READ ${IDS_SOURCE} table)
    string(REGEX MATCHALL "FINDING\\(k[A-Za-z]+, \"[a-z-]+\"" rows "${table}")
    if(NOT rows)
      message(FATAL_ERROR "no ID found in ${IDS_SOURCE}")
    endif()
    foreach(row ${rows})
      string(REGEX MATCH "\"([a-z-]+)\"" quoted "${row}")
      # An entry's tag stands alone on its line, before the message it begins.
      if(NOT page MATCHES " ${CMAKE_MATCH_1} ")
        message(FATAL_ERROR "the manual page has no entry for the ID \"${CMAKE_MATCH_1}\"")
      endif()
    endforeach()
  endif()
  return()
endif()

# The messages are the literal texts of ReportError and of the usage's fputs
# calls; each piece between "%s" and escapes must stand in the page.
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cc)
set(pieces "")
foreach(source ${sources})
  file(STRINGS ${source} calls REGEX "(ReportError|fputs)\\(\"")
  foreach(call ${calls})
    string(REGEX MATCH "(ReportError|fputs)\\(\"([^\"]*)\"" literal "${call}")
    string(REGEX REPLACE "%s|\\\\[an]" ";" literalPieces "${CMAKE_MATCH_2}")
    list(APPEND pieces ${literalPieces})
  endforeach()
endforeach()
list(TRANSFORM pieces STRIP)
list(REMOVE_ITEM pieces "")
list(REMOVE_DUPLICATES pieces)
if(NOT pieces)
  message(FATAL_ERROR "no message found in ${SOURCE_DIR}/src")
endif()
require_in_page("message text" "${pieces}")
