# A console helper called with an argument its format does not take must not
# compile; the same call with a fitting argument must.
foreach(var COMPILER INCLUDE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")

function(try_call name call expect_ok)
  set(source "${WORK}/${name}.cpp")
  file(WRITE "${source}" "#include \"console_line.h\"\nint main() { ${call}; }\n")
  execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only -Werror=format -I "${INCLUDE}" "${source}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: a fitting call did not compile:\n${out}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "${name}: a call with a wrong argument compiled")
  endif()
endfunction()

try_call(fitting "net::PrintLine(\"%d %s\\n\", 1, \"a\")" TRUE)
try_call(number_for_text "net::PrintLine(\"%s\\n\", 42)" FALSE)
try_call(missing_argument "net::PrintLine(\"%d %d\\n\", 1)" FALSE)
try_call(wide_for_int "net::PrintLine(\"%d\\n\", sizeof(int))" FALSE)
