cmake_minimum_required(VERSION 3.25)
# The USB box's own firmware rewritten through a simulated box; a port that is no box refused.
set(work ${WORK_DIR}/box_update)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(0 --ftd2xx ${SIM_LIBRARY} fw box-update --port "Interface USB SIM00001"
    ${FIRMWARE_DIR}/usb-box-2.9.ozm)
expect_match("${out}" "^interface USB mise à jour ; elle redémarre\n$")
expect_match("${err}" "114687 / 131072 octets")
run(1 fw box-update --port sim: ${FIRMWARE_DIR}/usb-box-2.9.ozm)
expect_match("${err}" "zelbus : sim: n'est pas une interface USB Zelbus\n")
