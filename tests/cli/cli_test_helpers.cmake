# Helpers of the CLI test scripts. `work` is the script's folder; a file `answer` in it, when
# present, is what the tool reads on its standard input.

# The tool reads the demo data folder, and none of the folder settings of the machine.
set(ENV{MAINTIX_DATA} ${DATA_DIR})
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/no-settings)

# Runs the tool; its output and errors land in `out` and `err`.
function(run expected_status)
  set(input)
  if(EXISTS ${work}/answer)
    set(input INPUT_FILE ${work}/answer)
  endif()
  execute_process(COMMAND ${ZELBUS} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err ${input})
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "zelbus ${ARGN}: exit ${status}, expected ${expected_status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected ${pattern} in:\n${text}")
  endif()
endfunction()

function(expect_same actual expected_file)
  file(READ ${expected_file} expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "differs from ${expected_file}:\n--- expected\n${expected}--- actual\n${actual}")
  endif()
endfunction()
