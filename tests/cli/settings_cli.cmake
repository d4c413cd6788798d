cmake_minimum_required(VERSION 3.25)
# An instrument's settings on real files: saved from the demo boat's log, compared with a boat
# whose log holds another coefficient, written back there; another instrument's settings, a
# damaged file and a file over the boat's own are refused.
set(work ${WORK_DIR}/settings_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

# The demo boat, its log's speed coefficient at 1.050 instead of 1.020.
file(READ ${SOURCE_DIR}/data/boats/demo.json boat)
string(REPLACE "\"0x0100\": 1020," "\"0x0100\": 1050," changed "${boat}")
if(changed STREQUAL boat)
  message(FATAL_ERROR "the demo boat's log no longer holds 1020 at 0100h")
endif()
file(WRITE ${work}/changed.json "${changed}")

run(0 spy save --port sim: --node 58 ${work}/loch.json)
expect_match("${out}" "réglages : [^\n]*loch.json : 7 zone\\(s\\) de Loch-speedo sondeur v1.8 \\(nœud 058\\)\n")
file(READ ${work}/loch.json saved)
expect_match("${saved}" "\"format\": \"maintix-instrument-settings\"")
expect_match("${saved}" "\\{\"address\": 256, \"length\": 1, \"name\": \"Coefficient speedo\", \"raw\": 1020, \"value\": \"1.02\"\\}")

run(0 spy diff --port sim: --node 58 ${work}/loch.json)
expect_match("${out}" "\naucune différence\n$")

run(1 spy diff --port sim:${work}/changed.json --node 58 ${work}/loch.json)
expect_match("${out}" "\nzone                adresse  instrument    fichier\nCoefficient speedo  0100h    1.05 \\(041Ah\\)  1.02 \\(03FCh\\)\n1 différence\\(s\\)\n$")

# Asked first: "no" writes nothing.
file(WRITE ${work}/answer "n\n")
run(1 spy restore --port sim:${work}/changed.json --node 58 ${work}/loch.json)
expect_match("${err}" "Écrire 1 zone\\(s\\) dans Loch-speedo sondeur v1.8 \\(nœud 058\\) \\?")
expect_match("${err}" "zelbus : restauration abandonnée\n$")
file(REMOVE ${work}/answer)
run(0 spy restore --port sim:${work}/changed.json --node 58 ${work}/loch.json --yes)
expect_match("${out}" "\n0100h Coefficient speedo := 1.02 \\(03FCh\\) : écrite et relue\n1 zone\\(s\\) écrite\\(s\\) et relue\\(s\\)\n$")

# The wind instrument is not the log.
run(1 spy restore --port sim: --node 60 ${work}/loch.json --yes)
expect_match("${err}" "zelbus : [^\n]*loch.json : ces réglages sont ceux d'un instrument ID 12 \\(Loch-speedo sondeur v1.8\\), pas de cet instrument ID 52 \\(Anémomètre girouette\\) : rien n'est lu ni écrit\n")
run(2 spy diff --port sim: --node 60 ${work}/loch.json)

string(REPLACE "\"raw\": 1020" "\"raw\": 70000" damaged "${saved}")
file(WRITE ${work}/damaged.json "${damaged}")
run(2 spy diff --port sim: --node 58 ${work}/damaged.json)
expect_match("${err}" "^zelbus : Fichier de réglages \"[^\"]*damaged.json\" : zones\\[0\\].raw : valeur au-delà d'une zone d'un mot \\(0..65535\\)\n$")
run(1 spy restore --port sim: --node 58 ${work}/damaged.json --yes)
run(2 spy diff --port sim: --node 58 ${work}/absent.json)
expect_match("${err}" "Impossible d'ouvrir le fichier \"[^\"]*absent.json\". No such file or directory")

# Settings saved over the boat they are read from would destroy it.
run(1 spy save --port sim:${work}/changed.json --node 58 ${work}/changed.json)
file(READ ${work}/changed.json kept)
if(NOT kept STREQUAL changed)
  message(FATAL_ERROR "the boat file was overwritten")
endif()

# The WiFi key stays out of the file.
run(0 spy save --port sim: --node 27 ${work}/wifi.json)
expect_match("${out}" "clé WiFi non enregistrée \\(32 zones\\)")
file(READ ${work}/wifi.json wifi)
if(wifi MATCHES "WiFi_WPA_")
  message(FATAL_ERROR "the WiFi key was saved:\n${wifi}")
endif()
