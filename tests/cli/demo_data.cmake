cmake_minimum_required(VERSION 3.25)
# A fresh machine: the data folders hold no database, so the demo database that ships with the
# tool stands in, said once on the error output; nothing is written to the user's folders.
set(work ${WORK_DIR}/demo_data)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/user)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)
set(ENV{MAINTIX_DATA} ${work}/user)
unset(ENV{MAINTIX_DATABASE})

run(0 spy read --port sim: --node 61)
expect_match("${out}" "instrument : Compas")
if(NOT err STREQUAL "Base de données de démonstration utilisée : aucune base dans ${work}/user/Database\n")
  message(FATAL_ERROR "expected the demo database's notice once, got:\n${err}")
endif()
file(GLOB_RECURSE written LIST_DIRECTORIES true ${work}/user/*)
if(written)
  message(FATAL_ERROR "the user's data folder was written: ${written}")
endif()

# A database of the user's is read, even a damaged one, and left as it was.
file(MAKE_DIRECTORY ${work}/user/Database)
file(WRITE ${work}/user/Database/Zelbus.tdb "pas une base")
run(1 spy read --port sim: --node 61)
expect_match("${err}" "${work}/user/Database/Zelbus.tdb")
if(err MATCHES "démonstration")
  message(FATAL_ERROR "the demo database stood in for the user's:\n${err}")
endif()
file(READ ${work}/user/Database/Zelbus.tdb kept)
if(NOT kept STREQUAL "pas une base")
  message(FATAL_ERROR "the user's database was changed")
endif()

# $MAINTIX_DATABASE still wins.
set(ENV{MAINTIX_DATABASE} ${DATABASE})
run(0 spy read --port sim: --node 61)
expect_match("${out}" "instrument : Compas")
