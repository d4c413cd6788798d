cmake_minimum_required(VERSION 3.25)
# fw upload on the demo boat: the speedo takes its demo container, the wind sensor refuses it.
# What can be refused without the bus is, at once and on a line of its own.
set(work ${WORK_DIR}/fw_upload)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(0 fw upload --port sim: --fast --target 58 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "cible : 058 = ID 12, version 1.8 ; fichier : ID 12, version 2.0\ntemps de réveil : 3 s\nmise à jour terminée\n")
# Into a pipe, each progress line is written once, whole: the writing, then the wake-up wait.
expect_match("${err}" "^\\[#+\\] 100 %\nréveil du réseau : 29 / 29 s\n$")

run(1 fw upload --port sim: --fast --target 60 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "^zelbus : Fichier incompatible !\n$")
run(1 fw upload --port sim: --fast --target 99 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "Aucun instrument programmable à l'adresse 99")

# Refused before the port is opened.
foreach(case "--speed;12345;Vitesse de téléchargement 12345 bauds non prise en charge \\(9600, 19200, 38400, 57600 ou 115200\\)"
             "--wake;0;Temps de réveil de 0 s hors limites \\(de 3 à 255 s\\)")
  list(GET case 0 option)
  list(GET case 1 value)
  list(GET case 2 error)
  run(1 fw upload --port sim: --fast --target 58 ${option} ${value} ${FIRMWARE_DIR}/speedo-2.0.ozm)
  expect_match("${out}" "^$")
  expect_match("${err}" "^zelbus : ${error}\n$")
endforeach()

# A snapshot played carries no upload.
run(0 snapshot save --port sim: --db ${DATABASE} -o ${work}/boat.tss)
run(1 fw upload --port play:${work}/boat.tss --target 58 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "^$")
expect_match("${err}" "^zelbus : Mise à jour impossible sur un snapshot rejoué\n$")
