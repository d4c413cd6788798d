# What installs where, and the Debian packages CPack builds from it (`cpack -G DEB` in the build
# folder): maintix (the window), zelbus (the command-line tool), libzelftd2xx (our D2XX library
# on libftdi1, with the udev rule of the USB box) and maintix-data (the shipped configuration and
# demo data). The packages carry the version our ELF files carry.
include(GNUInstallDirs)

set(MAINTIX_PACKAGE_MAINTAINER "Maintix developers <maintix@example.org>" CACHE STRING
    "Maintainer field of the Debian packages")
# The D2XX library is bound by file name: the programs find it in a folder of their own, one
# below lib/maintix so that it is not taken for a library of the system's (no ldconfig call).
set(MAINTIX_PRIVATE_LIBDIR lib/maintix/ftd2xx)
set(MAINTIX_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/maintix)
set(MAINTIX_APP_ID org.ozm.Maintix)

# The release date follows SOURCE_DATE_EPOCH when set, so that a rebuild gives the same files.
string(TIMESTAMP MAINTIX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP MAINTIX_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
find_program(MAINTIX_GZIP gzip REQUIRED)

# maintix_gzipped(OUTPUT INPUT): OUTPUT is INPUT compressed the way Debian wants it (-9n: no
# name nor time inside, so the same input gives the same bytes).
function(maintix_gzipped output input)
  add_custom_command(OUTPUT ${output}
    COMMAND ${MAINTIX_GZIP} -9nc ${input} > ${output}
    DEPENDS ${input} VERBATIM)
endfunction()

# Man pages and one changelog per package, made with the build.
set(packaging_files)
foreach(page zelbus maintix)
  configure_file(${packaging_dir}/man/${page}.1 ${packaging_out}/${page}.1 @ONLY)
  maintix_gzipped(${packaging_out}/${page}.1.gz ${packaging_out}/${page}.1)
  list(APPEND packaging_files ${packaging_out}/${page}.1.gz)
endforeach()
foreach(PACKAGE maintix zelbus libzelftd2xx maintix-data)
  configure_file(${packaging_dir}/changelog.in ${packaging_out}/${PACKAGE}/changelog @ONLY)
  maintix_gzipped(${packaging_out}/${PACKAGE}/changelog.gz ${packaging_out}/${PACKAGE}/changelog)
  list(APPEND packaging_files ${packaging_out}/${PACKAGE}/changelog.gz)
endforeach()
configure_file(${packaging_dir}/${MAINTIX_APP_ID}.metainfo.xml
               ${packaging_out}/${MAINTIX_APP_ID}.metainfo.xml @ONLY)
add_custom_target(packaging_files ALL DEPENDS ${packaging_files})

# Each package's copyright and changelog.
function(maintix_package_docs component package)
  install(FILES ${packaging_dir}/copyright ${packaging_out}/${package}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

set(MAINTIX_PACKAGES)
if(MAINTIX_BUILD_APP)
  install(TARGETS maintix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT maintix)
  set_target_properties(maintix PROPERTIES INSTALL_RPATH "$ORIGIN/../${MAINTIX_PRIVATE_LIBDIR}")
  install(FILES ${packaging_dir}/${MAINTIX_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT maintix)
  install(FILES ${packaging_out}/${MAINTIX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT maintix)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/maintix.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${MAINTIX_APP_ID}.svg COMPONENT maintix)
  install(FILES ${packaging_dir}/maintix-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME maintix.xml COMPONENT maintix)
  install(FILES ${packaging_out}/maintix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT maintix)
  maintix_package_docs(maintix maintix)
  list(APPEND MAINTIX_PACKAGES maintix)
endif()
if(MAINTIX_BUILD_CLI)
  install(TARGETS zelbus_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zelbus)
  set_target_properties(zelbus_cli PROPERTIES INSTALL_RPATH "$ORIGIN/../${MAINTIX_PRIVATE_LIBDIR}")
  install(FILES ${packaging_out}/zelbus.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT zelbus)
  maintix_package_docs(zelbus zelbus)
  # The demo data is built by the tool.
  install(FILES ${PROJECT_SOURCE_DIR}/data/maintix.conf DESTINATION ${MAINTIX_SHARE_DIR}
          COMPONENT data)
  install(DIRECTORY ${MAINTIX_DEMO_DATA}/ DESTINATION ${MAINTIX_SHARE_DIR}/demo COMPONENT data)
  install(FILES ${PROJECT_SOURCE_DIR}/data/snapshot/demo.tss
          DESTINATION ${MAINTIX_SHARE_DIR}/demo/Maintix2/Snapshot COMPONENT data)
  maintix_package_docs(data maintix-data)
  list(APPEND MAINTIX_PACKAGES zelbus data)
endif()
install(TARGETS zelftd2xx LIBRARY DESTINATION ${MAINTIX_PRIVATE_LIBDIR} COMPONENT d2xx)
install(FILES ${packaging_dir}/70-zelbus-usb-box.rules DESTINATION lib/udev/rules.d
        COMPONENT d2xx)
maintix_package_docs(d2xx libzelftd2xx)
list(APPEND MAINTIX_PACKAGES d2xx)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME maintix)
set(CPACK_PACKAGE_VENDOR "ozm")
set(CPACK_PACKAGE_VERSION ${MAINTIX_VERSION_TEXT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${MAINTIX_PACKAGES})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MAINTIX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(same_version "(= ${MAINTIX_VERSION_TEXT})")

set(CPACK_DEBIAN_MAINTIX_PACKAGE_NAME maintix)
set(CPACK_DEBIAN_MAINTIX_PACKAGE_DEPENDS "maintix-data ${same_version}")
set(CPACK_DEBIAN_MAINTIX_PACKAGE_RECOMMENDS "libzelftd2xx ${same_version}, shared-mime-info")
set(CPACK_COMPONENT_MAINTIX_DESCRIPTION "maintenance tool of the Zelbus boat network
Maintix joins a boat's Zelbus network through the Zelbus USB interface
box or a native serial port, lists its displays, channels and
instruments, reads and changes their settings, updates their firmware,
traces the bus and records network snapshots.

This package holds the desktop application.")

set(CPACK_DEBIAN_ZELBUS_PACKAGE_NAME zelbus)
set(CPACK_DEBIAN_ZELBUS_PACKAGE_DEPENDS "maintix-data ${same_version}")
set(CPACK_DEBIAN_ZELBUS_PACKAGE_RECOMMENDS "libzelftd2xx ${same_version}")
set(CPACK_COMPONENT_ZELBUS_DESCRIPTION "command-line maintenance tool of the Zelbus boat network
zelbus joins a boat's Zelbus network through the Zelbus USB interface
box or a native serial port: it lists the network, reads and writes sub-
channels, memory and settings of instruments, updates firmware, traces
the bus, records snapshots and checks the link (zelbus doctor).")

set(CPACK_DEBIAN_D2XX_PACKAGE_NAME libzelftd2xx)
set(CPACK_DEBIAN_D2XX_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_D2XX_DESCRIPTION "D2XX interface on libftdi1 for the Zelbus USB interface box
The documented D2XX functions over libftdi1 and libusb, bound at run
time by Maintix and zelbus to reach the Zelbus USB interface box. The
package installs the udev rule that gives the box's USB node to the user
at the seat and to the plugdev group.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME maintix-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DATA_DESCRIPTION "shared data of Maintix and zelbus
The shipped configuration, and the demo instrument database, firmware
containers and network snapshot that stand in until the user has data of
their own.")

include(CPack)
