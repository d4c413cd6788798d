cmake_minimum_required(VERSION 3.25)
# Where the commands write and what they read: an output over its own input is refused and the
# input kept, a link is written through and stays, a device node stays one; a snapshot that cannot
# be read ends diff with status 2 and is named with its fault.
set(work ${WORK_DIR}/output_files)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

file(COPY ${CASE_DIR}/small.json ${SOURCE_DIR}/data/snapshot/demo.tss DESTINATION ${work})
run(0 db import ${work}/small.json -o ${work}/small.tdb)
file(CREATE_LINK small.tdb ${work}/link.tdb SYMBOLIC)
file(WRITE ${work}/image.bin "Zelbus binary image.\n")

# Each command with its input given again as its output, directly or through a link.
set(cases
  "db export ${work}/small.tdb --json -o ${work}/small.tdb|small.tdb"
  "db export ${work}/small.tdb --json -o ${work}/link.tdb|link.tdb"
  "db import ${work}/small.json -o ${work}/small.json|small.json"
  "fw pack --id 70 --version 0.6 --minversion 0.1 --format hex --base 0 ${work}/image.bin -o ${work}/image.bin|image.bin"
  "snapshot save --port play:${work}/demo.tss -o ${work}/demo.tss|demo.tss"
  "snapshot save --db ${work}/small.tdb -o ${work}/link.tdb|link.tdb")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 command)
  list(GET case 1 output)
  separate_arguments(command UNIX_COMMAND "${command}")
  file(SHA256 ${work}/${output} before)
  run(1 ${command})
  expect_match("${err}" "^zelbus : Impossible de créer le fichier \"${work}/${output}\"\\. C'est aussi le fichier lu, il serait perdu\n$")
  file(SHA256 ${work}/${output} after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "${command} changed its input")
  endif()
endforeach()
if(NOT IS_SYMLINK ${work}/link.tdb)
  message(FATAL_ERROR "the refused output replaced the link")
endif()

# Through a link, the file it leads to is replaced and the link stays.
file(WRITE ${work}/real.json "old")
file(CREATE_LINK real.json ${work}/export.json SYMBOLIC)
run(0 db export ${work}/link.tdb --json -o ${work}/export.json)
file(READ ${work}/real.json exported)
expect_same("${exported}" ${CASE_DIR}/small.json)
if(NOT IS_SYMLINK ${work}/export.json)
  message(FATAL_ERROR "the output replaced the link")
endif()

# A null device of the folder's own takes the output and stays a device.
execute_process(COMMAND mknod ${work}/null c 1 3 RESULT_VARIABLE made ERROR_QUIET)
if(made EQUAL 0)
  run(0 db export ${work}/small.tdb --json -o ${work}/null)
  run(0 snapshot save --port play:${work}/demo.tss -o ${work}/null)
  execute_process(COMMAND stat -c %F ${work}/null OUTPUT_VARIABLE kind)
  expect_match("${kind}" "^character special file\n$")
endif()

# Status 0 the same, 1 different, 2 unreadable; the fault named with the file and the byte.
run(0 snapshot diff ${work}/demo.tss ${work}/demo.tss)
file(WRITE ${work}/damaged.tss "not a snapshot")
run(2 snapshot diff ${work}/damaged.tss ${work}/demo.tss)
expect_match("${err}" "^zelbus : Valeur de propriété incorrecte \\(fichier \"${work}/damaged.tss\", octet 0\\)\n$")
run(2 snapshot diff ${work}/demo.tss ${work})
expect_match("${err}" "^zelbus : Impossible d'ouvrir le fichier \"${work}\"\\. Is a directory\n$")
run(1 scan --port play:${work})
expect_match("${err}" "^zelbus : Impossible d'ouvrir le fichier \"${work}\"\\. Is a directory\n$")
run(0 snapshot diff --help)
expect_match("${out}" "0 s.ils sont identiques, 1 s.ils diffèrent, 2 si l.un d.eux ne peut être lu")
