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
