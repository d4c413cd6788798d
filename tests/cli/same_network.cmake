cmake_minimum_required(VERSION 3.25)
# Scans the demo boat through the serial port layer and through a simulated USB box, and
# checks that both give the same network: displays, instruments and identities (the values of
# the channels move with time, so only their presence is compared).
execute_process(COMMAND ${ZELBUS} scan --port sim: OUTPUT_VARIABLE serial RESULT_VARIABLE serial_status)
execute_process(COMMAND ${ZELBUS} --ftd2xx ${SIM_LIBRARY} scan --port "Interface USB SIM00001"
  OUTPUT_VARIABLE usb RESULT_VARIABLE usb_status)
if(NOT serial_status EQUAL 0 OR NOT usb_status EQUAL 0)
  message(FATAL_ERROR "scan failed: serial ${serial_status}, USB ${usb_status}\n${usb}")
endif()
foreach(side serial usb)
  string(REGEX REPLACE "bateau : [^\n]*\n" "" ${side} "${${side}}")
  string(REGEX REPLACE "(canal : [0-9]+) = [0-9A-F]+h" "\\1" ${side} "${${side}}")
endforeach()
if(NOT serial STREQUAL usb)
  message(FATAL_ERROR "the networks differ:\n--- serial\n${serial}--- USB\n${usb}")
endif()
