cmake_minimum_required(VERSION 3.25)
# The USB box's own firmware rewritten through a simulated box; a port that is no box, and a
# container made for another instrument, refused.
set(work ${WORK_DIR}/box_update)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(1 --ftd2xx ${SIM_LIBRARY} fw box-update --port "Interface USB SIM00001"
    ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "^zelbus : Le fichier .*speedo-2.0.ozm n'est pas un micrologiciel de l'interface USB \\(identifiant 12 au lieu de 45\\)\n$")

run(0 --ftd2xx ${SIM_LIBRARY} fw box-update --port "Interface USB SIM00001"
    ${FIRMWARE_DIR}/usb-box-2.9.ozm)
expect_match("${out}" "^interface USB mise à jour ; elle redémarre\n$")
# Into a pipe the progress line is written once, whole.
expect_match("${err}" "^\\[#+\\] 100 %\n$")
run(1 fw box-update --port sim: ${FIRMWARE_DIR}/usb-box-2.9.ozm)
expect_match("${err}" "zelbus : sim: n'est pas une interface USB Zelbus\n")
