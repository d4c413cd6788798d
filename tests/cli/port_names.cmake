cmake_minimum_required(VERSION 3.25)
# Ports that cannot be opened: each error names the port and the cause, after the text the
# tool has always shown. The port list still shows what it can reach without the D2XX library.
set(work ${WORK_DIR}/port_names)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/folder)
file(WRITE ${work}/notes.txt "pas un port\n")
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)

set(not_a_port "un fichier ou un dossier n'est pas un port \\(un port série commence par /dev/, tout autre nom désigne une interface USB\\)")
set(no_library /no/such/libftd2xx.so)
set(no_address "Obtention d'adresse afficheur impossible \\(Création de liste\\)")
# Each case: the port, the D2XX library, the error expected after "zelbus : ".
set(cases
  "/dev/ttyNOPE|${SIM_LIBRARY}|Erreur d'ouverture du port : /dev/ttyNOPE : No such file or directory"
  "/dev/null|${SIM_LIBRARY}|Handle de port invalide : /dev/null : ce n'est pas un port série"
  "/dev/pts|${SIM_LIBRARY}|Erreur d'ouverture du port : /dev/pts : Is a directory"
  "${work}/notes.txt|${SIM_LIBRARY}|${no_address} : ${work}/notes.txt : ${not_a_port}"
  "${work}/folder|${SIM_LIBRARY}|${no_address} : ${work}/folder : ${not_a_port}"
  "bogus|${SIM_LIBRARY}|${no_address} : bogus : FT_OpenEx : Device not found"
  "Interface USB SIM00001|${no_library}|${no_address} : Interface USB SIM00001 : Bibliothèque D2XX « ${no_library} » non chargée : ${no_library}: cannot open shared object file: No such file or directory"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 port)
  list(GET parts 1 library)
  list(GET parts 2 error)
  run(1 --ftd2xx ${library} scan --port ${port})
  expect_match("${err}" "^zelbus : ${error}\n$")
  run(1 --ftd2xx ${library} scan --port ${port} --master)
  string(REPLACE " \\(Création de liste\\)" "" master_error "${error}")
  expect_match("${err}" "^zelbus : ${master_error}\n$")
endforeach()

run(0 --ftd2xx ${no_library} ports)
expect_match("${out}" "sim: \\(bateau virtuel de démonstration\\)\n$")
expect_match("${err}" "^attention : Bibliothèque D2XX « ${no_library} » non chargée : ${no_library}: cannot open shared object file: No such file or directory ; interfaces USB non listées\n$")
