cmake_minimum_required(VERSION 3.25)
# The firmware commands on real files: the demo containers verify and show their header; a packed
# binary round-trips; damaged files and unfit images fail with their texts.
set(work ${WORK_DIR}/fw_cli)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
include(${CMAKE_CURRENT_LIST_DIR}/../cli/cli_test_helpers.cmake)

foreach(container speedo-2.0 wind-2.2 compass-1.4 usb-box-2.9)
  run(0 fw verify ${FIRMWARE_DIR}/${container}.ozm)
  expect_match("${out}" "fichier correct")
endforeach()
run(0 fw inspect ${FIRMWARE_DIR}/speedo-2.0.ozm)
expect_match("${out}" "identifiant : 12\nversion : 2.0\nversion minimale : 1.5\ncompatibles : 14\n")
expect_match("${out}" "format : S2 \\(0\\)\n")
expect_match("${out}" "programme : 25 lignes, 24 enregistrements de données, 384 octets\n")
expect_match("${out}" "  010000h à 01017Fh : 384 octets\n")
# The container holds no date: what is shown is the file's.
expect_match("${out}" "\nfichier modifié le : [0-3][0-9]/[01][0-9]/[0-9][0-9][0-9][0-9] ")
run(0 fw inspect ${FIRMWARE_DIR}/compass-1.4.ozm)
expect_match("${out}" "  018000h à 0180FFh : 256 octets\n")
run(0 fw inspect ${FIRMWARE_DIR}/wind-2.2.ozm)
expect_match("${out}" "commentaires : Anémomètre girouette : nouvel étalonnage\nformat : Intel HEX \\(1\\)\n")

# A binary packed at a base address, as Intel HEX.
file(WRITE ${work}/image.bin "Zelbus binary image, 36 bytes long.\n")
run(0 fw pack --id 70 --version 0.6 --minversion 0.1 --compatible 71,72 --comments "Essai é"
    --format hex --base 0x0400 ${work}/image.bin -o ${work}/battery.ozm)
expect_match("${out}" "écrit : .*battery.ozm \\(3 enregistrements, 36 octets\\)")
run(0 fw inspect ${work}/battery.ozm)
expect_match("${out}" "compatibles : 71, 72\ncommentaires : Essai é\n")
expect_match("${out}" "  000400h à 000423h : 36 octets\n")

# One changed character in the program: the file checksum no longer matches.
file(READ ${work}/battery.ozm text)
string(FIND "${text}" "[PROGRAM]" at)
math(EXPR at "${at} + 13")
string(SUBSTRING "${text}" 0 ${at} head)
math(EXPR rest "${at} + 1")
string(SUBSTRING "${text}" ${rest} -1 tail)
file(WRITE ${work}/damaged.ozm "${head}~${tail}")
run(1 fw verify ${work}/damaged.ozm)
expect_match("${err}" "zelbus : Fichier endommagé ou incorrect\n")
run(1 fw verify ${work}/absent.ozm)
expect_match("${err}" "zelbus : Fichier .*absent.ozm non trouvé\n")

# Intel HEX records carry 16-bit addresses: the compass image does not fit them.
run(1 fw pack --id 60 --version 1.4 --minversion 1.0 --format hex
    ${SOURCE_DIR}/data/firmware/compass-1.4.hex -o ${work}/compass.ozm)
expect_match("${err}" "Le format Intel HEX s'arrête à l'adresse 00FFFFh")
if(EXISTS ${work}/compass.ozm)
  message(FATAL_ERROR "a refused pack left a file")
endif()

# Versions that are none, and a minimum above the version, are refused before anything is read.
foreach(case "abc;1.0;Version « abc » incorrecte : deux nombres séparés par un point attendus, ex. 2.0"
             "2.0;1;Version minimale « 1 » incorrecte : un nombre, un point et un chiffre attendus, ex. 2.0"
             "2.0;1.10;Version minimale « 1.10 » incorrecte"
             "2.0;-1.0;Version minimale « -1.0 » incorrecte"
             "2.0;2.5;Version minimale 2.5 au-dessus de la version 2.0"
             "2.10;2.9;")
  list(GET case 0 version)
  list(GET case 1 minimum)
  list(GET case 2 error)
  if(error)
    run(1 fw pack --id 70 --version ${version} --minversion=${minimum} --format hex --base 0x0400
        ${work}/image.bin -o ${work}/refused.ozm)
    expect_match("${err}" "^zelbus : ${error}")
    if(EXISTS ${work}/refused.ozm)
      message(FATAL_ERROR "a refused pack left a file")
    endif()
  else()
    run(0 fw pack --id 70 --version ${version} --minversion=${minimum} --format hex --base 0x0400
        ${work}/image.bin -o ${work}/accepted.ozm)
  endif()
endforeach()
