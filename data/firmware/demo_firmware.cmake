# The demo firmware containers, packed by the tool from their reviewable record files into the
# firmware folder of the demo data folder. Included where the zelbus_cli target is defined.
set(MAINTIX_DEMO_FIRMWARE_DIR ${MAINTIX_DEMO_DATA}/Maintix2/Firmware CACHE INTERNAL "")
set(demo_firmware_sources ${CMAKE_CURRENT_LIST_DIR})
set(demo_firmware_files)

# demo_firmware(OUTPUT IMAGE pack-options...)
function(demo_firmware output image)
  set(file ${MAINTIX_DEMO_FIRMWARE_DIR}/${output})
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MAINTIX_DEMO_FIRMWARE_DIR}
    COMMAND zelbus_cli fw pack ${ARGN} ${demo_firmware_sources}/${image} -o ${file}
    DEPENDS zelbus_cli ${demo_firmware_sources}/${image}
    COMMENT "Building the demo firmware ${output}"
    VERBATIM)
  set(demo_firmware_files ${demo_firmware_files} ${file} PARENT_SCOPE)
endfunction()

# The demo boat's speedo (version 1.8) takes 2.0 by a partial update, so does its kin ID 14.
demo_firmware(speedo-2.0.ozm speedo-2.0.srec --id 12 --version 2.0 --minversion 1.5
  --compatible 14 --comments "Loch-speedo : lissage de la vitesse surface" --format s2)
# The wind sensor (version 2.1) is below 2.2: a total update.
demo_firmware(wind-2.2.ozm wind-2.2.hex --id 52 --version 2.2 --minversion 2.2
  --comments "Anémomètre girouette : nouvel étalonnage" --format hex)
# Intel HEX with an extended linear address, packed as S2 records.
demo_firmware(compass-1.4.ozm compass-1.4.hex --id 60 --version 1.4 --minversion 1.0
  --comments "Compas : compensation de la déviation" --format s2)
# The USB interface box's own firmware, in its flash zone from 0E0000h.
demo_firmware(usb-box-2.9.ozm usb-box-2.9.srec --id 45 --version 2.9 --minversion 2.0
  --comments "Interface USB" --format s2)

add_custom_target(demo_firmware ALL DEPENDS ${demo_firmware_files})
