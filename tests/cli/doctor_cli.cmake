cmake_minimum_required(VERSION 3.25)
# zelbus doctor where its cases need more than a command line: a pseudo-terminal (WITH_PTY holds
# one open for the tool), the simulated D2XX library with and without the box asked for, no D2XX
# library. Each output is compared with tests/cli/doctor/<case>.out, the varying names replaced.
set(work ${WORK_DIR}/doctor_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)
set(no_library /no/such/libftd2xx.so)
# No device of the machine has vendor id 0: the FTDI devices plugged in where the test runs stay
# out of its output.
set(ENV{MAINTIX_FTDI_VID} 0000)

# Runs the tool through `launcher` (may be empty) and compares its output, exit status and errors.
function(doctor_case name launcher)
  execute_process(COMMAND ${launcher} ${ZELBUS} ${ARGN}
    OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(APPEND actual "exit ${status}\n${errors}")
  string(REPLACE "${SIM_LIBRARY}" "@SIM_LIBRARY@" actual "${actual}")
  string(REGEX REPLACE "/dev/pts/[0-9]+" "@PTY@" actual "${actual}")
  # Through a USB box the bus runs on real time: how many words come in two seconds varies.
  string(REGEX REPLACE "Activité sur le bus : [0-9]+ mots" "Activité sur le bus : N mots" actual
         "${actual}")
  expect_same("${actual}" ${CMAKE_CURRENT_LIST_DIR}/doctor/${name}.out)
endfunction()

# A pseudo-terminal opens, but has no UART, no mark or space parity, no low-latency flag; nobody
# talks on it.
doctor_case(pseudo_terminal "${WITH_PTY}" doctor --port @PTY@)

set(ENV{MAINTIX_SIM_BOXES} 2)
doctor_case(simulated_box "" --ftd2xx ${SIM_LIBRARY} doctor --port "Interface USB SIM00002")
set(ENV{MAINTIX_SIM_BOXES} 0)
doctor_case(simulated_box_missing "" --ftd2xx ${SIM_LIBRARY} doctor --port "Interface USB SIM00002")
doctor_case(no_d2xx_library "" --ftd2xx ${no_library} doctor --port "Interface USB SIM00001")
