cmake_minimum_required(VERSION 3.25)
# The trace commands on committed files of each format, made apart from the recorder by
# fixtures/make_fixtures.py, and on bytes that are no trace.
set(work ${WORK_DIR}/trace_fixtures)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${SOURCE_DIR}/tests/cli/cli_test_helpers.cmake)
set(fixtures ${SOURCE_DIR}/tests/trace/fixtures)

# A file, the text it reads as.
foreach(case "trace.ctz;trace.txt" "trace.ctc;trace.txt" "trace.ctb;trace_ctb.txt"
        "trace.partiel.ctz;trace.partiel.txt")
  list(GET case 0 file)
  list(GET case 1 expected)
  run(0 trace cat ${fixtures}/${file})
  expect_same("${out}" ${fixtures}/${expected})
endforeach()
run(0 trace show ${fixtures}/trace.ctb --hide @0115,@0101)
expect_match("${out}" "^3F\n@0104 050607\n@0108 \n@0116 00\n")
run(0 trace grep ${fixtures}/trace.ctb 0a3f)
expect_match("${out}" "^5: @0115 0A3F\n$")

# Two hourly files are one trace in the order their start lines give, whatever the arguments'
# order, with a line that names the file that begins.
foreach(files "trace.ctz;heure_suivante.ctz" "heure_suivante.ctz;trace.ctz")
  list(TRANSFORM files PREPEND ${fixtures}/)
  run(0 trace cat ${files})
  expect_same("${out}" ${fixtures}/deux_heures.txt)
endforeach()
run(0 trace grep ${fixtures}/heure_suivante.ctz ${fixtures}/trace.ctz @0115)
expect_match("${out}" "^4: @0115 0A3F\n15: @0115 0A40\n$")
run(0 trace grep ${fixtures}/heure_suivante.ctz ${fixtures}/trace.ctz "FICHIER heure")
expect_match("${out}" "^11: #== fichier heure_suivante.ctz\n$")
run(0 trace show ${fixtures}/heure_suivante.ctz ${fixtures}/trace.ctz --hide all)
expect_match("${out}" "#102 [^\n]*\n#== fichier heure_suivante.ctz\nBateau[^\n]*\n#0 [^\n]*15:05:09\n$")

# A file that is no trace is refused by its name before anything is shown.
file(COPY_FILE ${fixtures}/not_a_trace.bin ${work}/suite.ctz)
foreach(text "" "@01")
  # cat, or grep when there is a text.
  if(text STREQUAL "")
    run(1 trace cat ${fixtures}/trace.ctz ${work}/suite.ctz)
  else()
    run(1 trace grep ${fixtures}/trace.ctz ${work}/suite.ctz ${text})
  endif()
  if(NOT out STREQUAL "" OR NOT err STREQUAL
     "zelbus : Le fichier \"${work}/suite.ctz\" n'est pas une trace zelbus\n")
    message(FATAL_ERROR "${text}: ${out}${err}")
  endif()
endforeach()

foreach(extension ctz ctc ctb)
  file(COPY_FILE ${fixtures}/not_a_trace.bin ${work}/bruit.${extension})
  foreach(command cat show)
    run(1 trace ${command} ${work}/bruit.${extension})
    if(NOT out STREQUAL "" OR NOT err STREQUAL
       "zelbus : Le fichier \"${work}/bruit.${extension}\" n'est pas une trace zelbus\n")
      message(FATAL_ERROR "bruit.${extension}: ${out}${err}")
    endif()
  endforeach()
endforeach()
run(1 trace grep ${work}/bruit.ctc "@01")
expect_match("${err}" "n'est pas une trace zelbus")
