cmake_minimum_required(VERSION 3.25)
# Snapshots on real files: recorded from the demo boat, played back, recorded again from the
# replay, compared; a damaged one refused.
set(work ${WORK_DIR}/snapshot_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(0 snapshot save --port sim: --db ${DATABASE} -o ${work}/boat.tss)
expect_match("${out}" "instrument 058 \\(Loch-speedo sondeur\\) : 25 mots de mémoire lus\n")
expect_match("${out}" "snapshot : [^\n]*boat.tss : 19 canaux, 17 identités, 380 mots de mémoire\n")

# The committed demo snapshot is what the demo boat gives today.
run(0 snapshot diff ${SOURCE_DIR}/data/snapshot/demo.tss ${work}/boat.tss --no-data)
expect_match("${out}" "\naucune différence\n$")

# A scan through the player lists what the boat's scan lists, values aside.
run(0 scan --port sim:)
string(REGEX REPLACE "^[^\n]*\n" "" on_boat "${out}")
string(REGEX REPLACE "= [0-9A-F]+h\n" "\n" on_boat "${on_boat}")
run(0 scan --port play:${work}/boat.tss)
string(REGEX REPLACE "^[^\n]*\n" "" replayed "${out}")
string(REGEX REPLACE "= [0-9A-F]+h\n" "\n" replayed "${replayed}")
if(NOT replayed STREQUAL on_boat)
  message(FATAL_ERROR "scan through the player:\n${replayed}\non the boat:\n${on_boat}")
endif()

# Recorded again from the replay: the instruments' words are the same; the displays, which
# the boat does not let read, now answer every address.
run(0 snapshot save --port play:${work}/boat.tss --db ${DATABASE} -o ${work}/replay.tss)
run(1 snapshot diff ${work}/boat.tss ${work}/replay.tss --no-data)
expect_match("${out}" "  canal 001 mémoire 0100h : non lu -> FFFFh\n")
if(out MATCHES "canal 0[2-9][0-9]")
  message(FATAL_ERROR "instrument words differ after a replay:\n${out}")
endif()

file(WRITE ${work}/damaged.tss "not a snapshot")
run(2 snapshot diff ${work}/damaged.tss ${work}/boat.tss)
expect_match("${err}" "zelbus : Valeur de propriété incorrecte \\(fichier \"[^\"]*damaged.tss\", octet 0\\)\n")
run(1 scan --port play:${work}/absent.tss)
expect_match("${err}" "Impossible d'ouvrir le fichier \"[^\"]*absent.tss\". No such file or directory")
