# Converts the bundled example with the built program and compares the new
# file with the conversion committed beside the example, byte for byte.
# Usage: cmake -DPROGRAM=... -DOLD=aliases.old -DEXPECTED=aliases.new -DNEW=... -P check_example.cmake
get_filename_component(new_dir ${NEW} DIRECTORY)
file(MAKE_DIRECTORY ${new_dir})
file(REMOVE ${NEW})
execute_process(
  COMMAND ${PROGRAM} ${OLD} ${NEW}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${OLD} ${NEW}: status ${status}\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${NEW} ${EXPECTED}
  RESULT_VARIABLE differ)
if(differ)
  file(READ ${NEW} got)
  message(FATAL_ERROR "${NEW} differs from ${EXPECTED}; it holds:\n${got}")
endif()
