# A console helper called with an argument its format does not take must not
# compile; the same call with a fitting argument must; a helper that forwards a
# format without the attribute must not compile under the project's flags.
foreach(var COMPILER INCLUDE WORK FLAGS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")

function(try_source name text expect_ok)
  set(source "${WORK}/${name}.cpp")
  file(WRITE "${source}" "${text}")
  separate_arguments(flags UNIX_COMMAND "${FLAGS}")
  execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${flags} -I "${INCLUDE}" "${source}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: a fitting call did not compile:\n${out}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "${name}: a call with a wrong argument compiled")
  endif()
endfunction()

function(try_call name call expect_ok)
  try_source(${name} "#include \"console_line.h\"\nint main() { ${call}; }\n" ${expect_ok})
endfunction()

try_call(fitting "net::PrintLine(\"%d %s\\n\", 1, \"a\")" TRUE)
try_call(number_for_text "net::PrintLine(\"%s\\n\", 42)" FALSE)
try_call(missing_argument "net::PrintLine(\"%d %d\\n\", 1)" FALSE)
try_call(wide_for_int "net::PrintLine(\"%d\\n\", sizeof(int))" FALSE)
try_source(unattributed_wrapper
           "#include <cstdio>\ntemplate <typename... A> void Line(const char* f, A... a) { std::printf(f, a...); }\nint main() { Line(\"%d\", 1); }\n"
           FALSE)
