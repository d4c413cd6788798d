cmake_minimum_required(VERSION 3.25)
# fw upload on the demo boat: the speedo takes its demo container, the wind sensor refuses it.
set(work ${WORK_DIR}/fw_upload)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(0 fw upload --port sim: --fast --target 58 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "cible : 058 = ID 12, version 1.8 ; fichier : ID 12, version 2.0\ntemps de réveil : 3 s\nmise à jour terminée\n")
expect_match("${err}" "réveil du réseau : 28 / 29 s")
run(1 fw upload --port sim: --fast --target 60 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "zelbus : Fichier incompatible !")
run(1 fw upload --port sim: --fast --target 99 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "Aucun instrument programmable à l'adresse 99")
