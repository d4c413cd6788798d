cmake_minimum_required(VERSION 3.25)
# The db command on real files: a JSON database goes to .tdb and comes back the same text, its
# dump reads as expected, and a database of an older version asks before it is read.
set(work ${WORK_DIR}/db_round_trip)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

run(0 db import ${CASE_DIR}/small.json -o ${work}/small.tdb)
run(0 db export ${work}/small.tdb --json)
expect_same("${out}" ${CASE_DIR}/small.json)
run(0 db dump ${work}/small.tdb)
expect_same("${out}" ${CASE_DIR}/small_dump.out)

# An empty database of version 1.
execute_process(COMMAND printf "\\002\\001\\001\\000\\001\\000\\001\\000\\006\\000"
                OUTPUT_FILE ${work}/old.tdb)
file(WRITE ${work}/answer "n\n")
run(1 db dump ${work}/old.tdb)
expect_same("${err}" ${CASE_DIR}/old_refused.err)
file(WRITE ${work}/answer "o\n")
run(0 db dump ${work}/old.tdb)
file(REMOVE ${work}/answer)
run(0 db dump ${work}/old.tdb --yes)
if(NOT out STREQUAL "base : 0 instruments, 0 types d'instruments, 0 canaux prédéfinis\n")
  message(FATAL_ERROR "old database dump: ${out}")
endif()

# A damaged JSON names its fault and writes nothing.
file(WRITE ${work}/bad.json "{\"Instruments\": [{\"ID\": 300}]}")
run(1 db import ${work}/bad.json -o ${work}/bad.tdb)
if(EXISTS ${work}/bad.tdb OR NOT err MATCHES "bad.json : Instruments\\[0\\].ID : valeur hors de 0..255")
  message(FATAL_ERROR "bad JSON: ${err}")
endif()
