cmake_minimum_required(VERSION 3.25)
# The PC as the bus master: the same network as a slave sees, an instrument waiting in its boot
# loader at address 0 found and flashed, a snapshot recorded as master played by the master
# engine.
set(work ${WORK_DIR}/master_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

# The channels, instruments and identities of a scan, without the values that move and the
# addresses that depend on who is master.
function(network_of text result)
  string(REGEX MATCHALL "(canal : [0-9]+|instrument : [^\n]*|identité : (0[2-9]|[1-9])[^\n]*)"
         lines "${text}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

run(0 scan --port sim:)
network_of("${out}" as_slave)
run(0 scan --port sim: --master)
expect_match("${out}" "^bateau : [^\n]*\nPC maître du bus\nadresse : 1\nafficheur : 001\nafficheur : 003\n")
network_of("${out}" as_master)
if(NOT as_master STREQUAL as_slave)
  message(FATAL_ERROR "as master:\n${as_master}\nas slave:\n${as_slave}")
endif()
run(107 scan --port sim: --no-kill-master)
expect_match("${err}" "^zelbus : --no-kill-master ne va pas sans --master\nLancez la commande avec --help pour en savoir plus.\n$")
# A display master left alone would answer the PC's polls with its own: no listing, an error.
run(1 scan --port sim: --master --no-kill-master)
expect_match("${err}" "^zelbus : Un maître est actif sur le bus : le PC ne peut pas énumérer le réseau sans le neutraliser\n$")
run(0 scan --port sim:${CMAKE_CURRENT_LIST_DIR}/golden/silent_boat.json --master --no-kill-master)
expect_match("${out}" "\nadresse : 1\n")

set(boat sim:${CMAKE_CURRENT_LIST_DIR}/boats/boot_loader_waiting.json)
run(0 scan --port ${boat} --master)
expect_match("${out}" "identité : 000 = ID 14, version 10, tampon 60\n")
# The update history goes to a data folder of the test's own.
set(ENV{MAINTIX_DATA} ${work}/data)
run(0 fw upload --port ${boat} --master --fast --target 0 --yes --db ${DATABASE}
    ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "cible : 000 = ID 14, version 1.0 ; fichier : ID 12, version 2.0\ntemps de réveil : [0-9]+ s\n")
expect_match("${out}" "\nMise à jour réussie\n$")
expect_match("${err}" "^\\[#+\\] 100 %\nréveil du réseau : [0-9]+ / [0-9]+ s\n$")
set(ENV{MAINTIX_DATA} ${DATA_DIR})

run(0 snapshot save --port sim: --master -o ${work}/master.tss)
run(0 scan --port play:${work}/master.tss)
expect_match("${out}" "^snapshot : [^\n]*master.tss \\(PC maître du bus\\)\nadresse : 1\n")
network_of("${out}" replayed)
if(NOT replayed STREQUAL as_slave)
  message(FATAL_ERROR "replayed as master:\n${replayed}\nas slave:\n${as_slave}")
endif()
