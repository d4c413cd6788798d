cmake_minimum_required(VERSION 3.25)
# Builds the Debian packages from what the build holds (cpack), unpacks them into a folder of
# their own and runs the tool from there: its version, and a scan of the shipped demo snapshot
# compared with the golden output. Then the checks of the shipped files, each when its tool is
# installed: desktop-file-validate, appstreamcli, lintian (no error). Without dpkg's tools the
# test is skipped.
#   BINARY_DIR: the build folder; SOURCE_DIR; WORK_DIR; VERSION: the version our files carry.
foreach(tool dpkg-deb dpkg-shlibdeps)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("SKIPPED: ${tool} is not installed")
    return()
  endif()
endforeach()

set(work ${WORK_DIR}/packages)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/root)

function(check_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: exit ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

check_run(cpack ${CMAKE_CPACK_COMMAND} -G DEB -B ${work}/debs
          --config ${BINARY_DIR}/CPackConfig.cmake)
file(GLOB debs ${work}/debs/*.deb)
set(packages)
foreach(deb ${debs})
  check_run("dpkg-deb -f" dpkg-deb -f ${deb} Package Version)
  if(NOT out MATCHES "^Package: ([^\n]+)\nVersion: ${VERSION}\n$")
    message(FATAL_ERROR "${deb}: the package's version is not ${VERSION}:\n${out}")
  endif()
  list(APPEND packages ${CMAKE_MATCH_1})
  check_run("dpkg -x" dpkg -x ${deb} ${work}/root)
endforeach()
foreach(package zelbus libzelftd2xx maintix-data)
  if(NOT package IN_LIST packages)
    message(FATAL_ERROR "no package ${package} among: ${packages}")
  endif()
endforeach()

# The unpacked tool, on the unpacked demo data, without the machine's folder settings.
set(usr ${work}/root/usr)
set(ENV{MAINTIX_DATA} ${usr}/share/maintix/demo)
set(ENV{XDG_CONFIG_HOME} ${work}/no-settings)
check_run("zelbus --version" ${usr}/bin/zelbus --version)
if(NOT out STREQUAL "zelbus ${VERSION}\n")
  message(FATAL_ERROR "the unpacked zelbus says: ${out}")
endif()
set(snapshots ${usr}/share/maintix/demo/Maintix2/Snapshot)
check_run("zelbus scan" ${usr}/bin/zelbus scan --port play:${snapshots}/demo.tss)
string(REPLACE "${snapshots}" "@SOURCE_DIR@/data/snapshot" out "${out}")
file(READ ${SOURCE_DIR}/tests/cli/golden/scan_demo_snapshot.out expected)
if(NOT "${out}exit 0\n" STREQUAL expected)
  message(FATAL_ERROR "the unpacked scan differs from the golden output:\n${out}")
endif()
# The D2XX library where the programs look for it.
if(NOT EXISTS ${usr}/lib/maintix/ftd2xx/libzelftd2xx.so)
  message(FATAL_ERROR "libzelftd2xx.so is not in the programs' private folder")
endif()

# The udev rule names the ids the library and the link check look for.
file(STRINGS ${SOURCE_DIR}/src/usb/box_usb_ids.h id_lines REGEX "kBox(Vendor|Product)Ids? =")
string(REGEX MATCHALL "0x[0-9A-Fa-f]+" ids "${id_lines}")
list(POP_FRONT ids vendor)
string(SUBSTRING ${vendor} 2 -1 vendor)
list(TRANSFORM ids REPLACE "^0x" "")
list(SORT ids)
list(JOIN ids "|" products)
file(READ ${usr}/lib/udev/rules.d/70-zelbus-usb-box.rules rule)
if(NOT rule MATCHES "ATTR{idVendor}==\"${vendor}\", ATTR{idProduct}==\"${products}\"")
  message(FATAL_ERROR "the udev rule does not name ${vendor}:${products}:\n${rule}")
endif()

find_program(desktop_file_validate desktop-file-validate)
find_program(appstreamcli appstreamcli)
if("maintix" IN_LIST packages)
  if(desktop_file_validate)
    check_run(desktop-file-validate ${desktop_file_validate}
              ${usr}/share/applications/org.ozm.Maintix.desktop)
  endif()
  if(appstreamcli)
    check_run("appstreamcli validate" ${appstreamcli} validate --no-net
              ${usr}/share/metainfo/org.ozm.Maintix.metainfo.xml)
  endif()
endif()
find_program(lintian lintian)
if(lintian)
  check_run(lintian ${lintian} --fail-on error ${debs})
endif()
