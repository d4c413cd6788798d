cmake_minimum_required(VERSION 3.25)
# Runs the zelbus tool with the arguments of a .cmd file (one line; @SOURCE_DIR@ stands for the
# source tree) and compares what it prints, then its exit status, then its errors, with the .out
# file beside it. The tool reads the demo data folder (DATA_DIR), and none of the folder settings
# of the machine.
file(READ ${CASE} arguments)
string(STRIP "${arguments}" arguments)
string(REPLACE "@SOURCE_DIR@" "${SOURCE_DIR}" arguments "${arguments}")
separate_arguments(arguments UNIX_COMMAND "${arguments}")
set(ENV{MAINTIX_DATA} ${DATA_DIR})
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/no-settings)
execute_process(COMMAND ${ZELBUS} ${arguments}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REGEX REPLACE "\\.cmd$" ".out" expected_file ${CASE})
file(READ ${expected_file} expected)
string(APPEND actual "exit ${status}\n")
string(APPEND actual "${errors}")
# Paths in messages read the same on every machine.
string(REPLACE "${SOURCE_DIR}" "@SOURCE_DIR@" actual "${actual}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${expected_file}:\n--- expected\n${expected}--- actual\n${actual}")
endif()
