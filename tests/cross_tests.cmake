# The whole-program tests of a Linux build for another processor: the runner
# of a Linux build of this project (build and run its tables first) runs this
# build's programs under the emulator, with the locales generated for this
# build's byte order, and each new file must match the Linux run's byte for
# byte. The test programs (unit, oom, replay_*, code_page_*) run under the
# emulator as they are.
set(ALIASCONV_E2E_RUNNER ${PROJECT_SOURCE_DIR}/build/tests/aliasconv_e2e
  CACHE FILEPATH "End-to-end runner of a Linux build of this project")
get_filename_component(linux_tests_dir ${ALIASCONV_E2E_RUNNER} DIRECTORY)
string(JOIN " " emulator ${CMAKE_CROSSCOMPILING_EMULATOR})

# NAME=PROGRAM=CASES=WORK: the test, the program, its case folders and the
# work folder, named as in the Linux build.
foreach(entry e2e=aliasconv=cases=e2e-work aliascheck_e2e=aliascheck=check-cases=check-e2e-work)
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 0 test)
  list(GET parts 1 program)
  list(GET parts 2 cases)
  list(GET parts 3 work)
  add_test(NAME ${test} COMMAND ${ALIASCONV_E2E_RUNNER})
  # The emulator gives the program the path it was started by as its name.
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "ALIASCONV_COMMAND=${emulator} $<TARGET_FILE:${program}>;ALIASCONV_PROGRAM_NAME=$<TARGET_FILE:${program}>;ALIASCONV_CASES_DIR=${CMAKE_CURRENT_SOURCE_DIR}/e2e/${cases};ALIASCONV_WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${work};ALIASCONV_LOCALE_DIR=${ALIASCONV_LOCALE_DIR};ALIASCONV_SAME_AS=${linux_tests_dir}/${work}")
endforeach()

# The bundled example converts to the conversion committed beside it.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "$<SEMICOLON>" emulator_list)
add_test(NAME example_conversion
  COMMAND ${CMAKE_COMMAND}
    "-DPROGRAM=${emulator_list}$<SEMICOLON>$<TARGET_FILE:aliasconv>"
    -DOLD=${PROJECT_SOURCE_DIR}/examples/aliases.old
    -DEXPECTED=${PROJECT_SOURCE_DIR}/examples/aliases.new
    -DNEW=${CMAKE_CURRENT_BINARY_DIR}/example/aliases.new
    -P ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_example.cmake)
