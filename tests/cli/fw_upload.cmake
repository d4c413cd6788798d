cmake_minimum_required(VERSION 3.25)
# fw upload on the demo boat: the speedo takes its demo container, the wind sensor refuses it.
# What can be refused without the bus is, at once and on a line of its own. Every update ends
# with its summary and a line in the update history of the data folders.
set(work ${WORK_DIR}/fw_upload)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)
# The history goes to a data folder of the test's own.
set(ENV{MAINTIX_DATA} ${work}/data)
set(history ${work}/data/Maintix2/Application/mises-a-jour.txt)

run(0 fw upload --port sim: --fast --db ${DATABASE} --target 58 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "cible : 058 = ID 12, version 1.8 ; fichier : ID 12, version 2.0\ntemps de réveil : 3 s\n\
Instrument : Loch-speedo sondeur \\(ID 12, nœud 058\\)\nFichier : speedo-2.0.ozm \\(version 2.0\\)\n\
Version : 1.8 avant, 2.0 après le redémarrage\nVitesse : 115200 bauds\nOctets envoyés : [0-9]+\n\
Durée : [0-9.]+ s, pour [0-9]+ ms de trames sur le fil\nMise à jour réussie\n$")
# Into a pipe, each progress line is written once, whole: the writing, then the wake-up wait.
expect_match("${err}" "^\\[#+\\] 100 %\nréveil du réseau : 29 / 29 s\n$")

run(1 fw upload --port sim: --fast --db ${DATABASE} --target 60 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${err}" "^zelbus : Fichier incompatible !\n$")
expect_match("${out}" "Echec à l'étape : vérification du fichier et des réglages\n\
Erreur : Fichier incompatible !\nLe réseau n'a pas été mis en veille\n$")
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

# One line per update that reached the instrument, refused ones included.
file(STRINGS ${history} lines ENCODING UTF-8)
list(LENGTH lines count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected 2 lines in ${history}:\n${lines}")
endif()
list(GET lines 0 line)
expect_match("${line}" "^[0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+:[0-9]+ \\| sim: \\| Loch-speedo sondeur \\| ID 12 \\| \
nœud 058 \\| 1.8 \\| 2.0 \\| speedo-2.0.ozm 2.0 \\| réussie \\| 115200 bauds, [0-9]+ octets en [0-9.]+ s$")
list(GET lines 1 line)
expect_match("${line}" " \\| ID 52 \\| nœud 060 \\| 2.1 \\| 2.1 \\| speedo-2.0.ozm 2.0 \\| échec \\| \
vérification du fichier et des réglages : Fichier incompatible !$")

# A history that cannot be written is reported; the update stands.
file(MAKE_DIRECTORY ${work}/blocked)
file(WRITE ${work}/blocked/Maintix2 "un fichier, pas un dossier")
set(ENV{MAINTIX_DATA} ${work}/blocked)
run(0 fw upload --port sim: --fast --db ${DATABASE} --target 58 ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "Mise à jour réussie\n$")
expect_match("${err}" "zelbus : Historique des mises à jour \"${work}/blocked/Maintix2/Application/mises-a-jour.txt\" non écrit : ")
