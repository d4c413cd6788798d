cmake_minimum_required(VERSION 3.25)
# The information page, the resets and the box commands that ask first, on the demo boat.
set(work ${WORK_DIR}/info_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/notices/FR ${work}/notices/UK)
include(${CMAKE_CURRENT_LIST_DIR}/cli_test_helpers.cmake)
# The percentages take the decimal separator of the user's locale: the C one here.
set(ENV{LC_ALL} C)

# The WiFi box has no manual of its version 1.2: the one of 1.0 is shown.
file(TOUCH ${work}/notices/FR/55_Boitier_WiFi_UM_FR_10.pdf ${work}/notices/FR/55_Boitier_UM_FR_13.pdf)
run(0 info --port sim: --node 27 --manuals ${work}/notices)
expect_same("${out}" ${CMAKE_CURRENT_LIST_DIR}/info/wifi_box.out)

# The display through its display address, in English: day and month names, the UK manuals.
file(TOUCH ${work}/notices/UK/02_Display_UM_UK_11.pdf)
run(0 info --port sim: --node 3 --lang en --manuals ${work}/notices)
expect_match("${out}" "1 : Identifiant n°2 Version 1.1 du Tuesday 5 October 2021 at 17:00\n")
expect_match("${out}" "Notice : 02_Display_UM_UK_11.pdf\n")
# Unreadable bus values and no build date.
run(0 info --port sim: --node 61)
expect_match("${out}" "1 : Identifiant n°60 Version 1.4\n")
expect_match("${out}" "Vbus : --.-V  T° : ---°C  NbCollision : 65535  NbPerteEcho : 65535\n")
# A played snapshot never measured the bus voltage nor the temperature.
run(0 info --port play:${SOURCE_DIR}/data/snapshot/demo.tss --node 3)
expect_match("${out}" "9 : Vbus : --.-V  T° : ---°C  NbCollision : 0  NbPerteEcho : 0\n")
run(1 info --port sim: --node 150)
expect_match("${err}" "zelbus : nœud 150 : aucun instrument ne répond")

# "Tout réinitialiser": asked first; the counters go back to 0.
file(WRITE ${work}/answer "n\n")
run(1 spy reset --port sim: --node 61)
expect_match("${err}" "Réinitialiser 9 zone\\(s\\) de Compas v1.4 \\(nœud 061\\) \\?")
expect_match("${err}" "zelbus : réinitialisation abandonnée")
run(1 box set --port sim: --node 27 format-sd)
expect_match("${err}" "AVERTISSEMENT : le formatage supprimera toutes les données sur la SD-CARD.\nSélectionnez OK")
expect_match("${err}" "zelbus : commande abandonnée")
file(REMOVE ${work}/answer)
run(0 spy reset --port sim: --node 61 --yes)
expect_match("${out}" "0401h 0001h __TP_ON = 0 h \\(0000h\\)\n0402h 0001h __CPT_RESET = 0 \\(0000h\\)\n")
run(0 box set --port sim: --node 27 --yes format-sd)
expect_match("${out}" " Format SD-Card\nécrit : SIMUL_TOUCHE_INIT := 2400\n")
run(0 box set --port sim: --node 27 ssid "Mon voilier")
expect_match("${out}" "ssid : ozm-bateau -> Mon voilier\nrelu : Mon voilier\n")
run(0 box set --port sim: --node 50 join SSID)
expect_match("${out}" "join : Soft AP \\(7\\) -> SSID \\(1\\)\nrelu : SSID \\(1\\)\n")
run(1 box set --port sim: --node 50 duration 10)
expect_match("${err}" "zelbus : duration : paramètre absent de Passerelle NMEA2000 v1.3")
