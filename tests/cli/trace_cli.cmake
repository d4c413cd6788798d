cmake_minimum_required(VERSION 3.25)
# The trace commands on real files: record from the demo boat, then read the file back whole,
# filtered and searched; recordings cut short by signals.
set(work ${WORK_DIR}/trace_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

foreach(format ctz ctc)
  run(0 trace record --port sim: --fast --seconds 2 --format ${format} --folder ${work}
      --boat "Bateau d'essai")
  file(GLOB files ${work}/*.${format})
  list(LENGTH files count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "one .${format} file expected, found: ${files}")
  endif()
  run(0 trace cat ${files})
  expect_match("${out}" "^Bateau d'essai\n#0 Début d'enregistrement : [0-9/]+ [0-9:]+\n#T ")
  expect_match("${out}" "\n@0115 [0-9A-F][0-9A-F][0-9A-F][0-9A-F]\n")
  run(0 trace show ${files} --hide all)
  expect_match("${out}" "^Bateau d'essai\n#0 [^\n]*\n$")
  run(0 trace show ${files} --hide all --hide @0196)
  run(0 trace grep ${files} "@0196")
  expect_match("${out}" "^[0-9]+: @0196 \n")
  run(1 trace grep ${files} "absent")
  expect_match("${err}" "Texte non trouvé")
endforeach()
run(1 trace show ${files} --hide @01G0)
expect_match("${err}" "élément de filtre inconnu : @01G0")

# Binary records read back as the text formats' lines, without header or time stamps.
run(0 trace record --port sim: --fast --seconds 2 --format ctb --folder ${work})
file(GLOB files ${work}/*.ctb)
run(0 trace cat ${files})
expect_match("${out}" "^[^\n]*\n(@01[0-9A-F][0-9A-F] ([0-9A-F][0-9A-F])*\n)+$")
expect_match("${out}" "\n@0115 [0-9A-F][0-9A-F][0-9A-F][0-9A-F]\n")

# A recording killed outright keeps what it held a second before, under its partial name; TERM
# and HUP end it as Ctrl-C does, with the whole file under its final name.
foreach(case "KILL;ctz" "KILL;ctc" "KILL;ctb" "TERM;ctz" "HUP;ctc")
  list(GET case 0 signal)
  list(GET case 1 format)
  set(folder ${work}/${signal}_${format})
  file(MAKE_DIRECTORY ${folder})
  # The signal goes once the file holds traffic, so that it finds the recording running.
  execute_process(COMMAND sh -c [[
    "$1" trace record --port sim: --format "$2" --folder "$3" >/dev/null 2>&1 & pid=$!
    for i in $(seq 150); do
      sleep 0.2
      [ "$(cat "$3"/*.partiel.* 2>/dev/null | wc -c)" -gt 300 ] && break
    done
    kill -s "$4" $pid
    wait $pid]] sh ${ZELBUS} ${format} ${folder} ${signal})
  file(GLOB partial ${folder}/*.partiel.${format})
  file(GLOB whole LIST_DIRECTORIES false ${folder}/*)
  list(REMOVE_ITEM whole ${partial})
  if(signal STREQUAL "KILL")
    set(file ${partial})
    set(others ${whole})
  else()
    set(file ${whole})
    set(others ${partial})
  endif()
  list(LENGTH file count)
  if(NOT count EQUAL 1 OR others)
    message(FATAL_ERROR "${signal} ${format}: one file expected, found: ${partial} ${whole}")
  endif()
  run(0 trace cat ${file})
  expect_match("${out}" "\n@01[0-9A-F][0-9A-F] [0-9A-F]*\n")
endforeach()

# A folder that cannot take the file is refused before anything is recorded.
file(TOUCH ${work}/pas_un_dossier)
run(1 trace record --port sim: --fast --seconds 1 --folder ${work}/pas_un_dossier)
expect_match("${err}" "Impossible de créer une trace dans le dossier \"${work}/pas_un_dossier/\". ")
if(out MATCHES "enregistrement")
  message(FATAL_ERROR "recording started:\n${out}")
endif()
