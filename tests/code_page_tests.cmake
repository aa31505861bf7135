# Registers code_page_LOCALE for each LOCALE=CODE_PAGE given: the unit tests'
# SystemCodePage cases started in that locale, which must find that code page.
# ENVIRONMENT: variables every one of them needs besides; TESTS: a variable
# that receives their names.
function(aliasconv_add_code_page_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TESTS" "ENVIRONMENT")
  set(tests)
  foreach(entry ${arg_UNPARSED_ARGUMENTS})
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 locale)
    list(GET parts 1 code_page)
    add_test(NAME code_page_${locale} COMMAND aliasconv_tests --gtest_filter=SystemCodePage.*)
    set(environment ${arg_ENVIRONMENT} LC_ALL=${locale} ALIASCONV_EXPECTED_CODE_PAGE=${code_page})
    set_tests_properties(code_page_${locale} PROPERTIES ENVIRONMENT "${environment}")
    list(APPEND tests code_page_${locale})
  endforeach()
  if(arg_TESTS)
    set(${arg_TESTS} ${tests} PARENT_SCOPE)
  endif()
endfunction()
