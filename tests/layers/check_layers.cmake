# Fails when a source folder includes a folder above it or beside it that it must not reach, or
# when a file outside the window's folder includes Qt. Run as: cmake -DSOURCE_DIR=... -P this.
#
# The layers, top to bottom: app; cli; session; diagnosis, box, emulation, trace, update; link;
# usb; driver; database, formula, firmware; bus; platform. The virtual boat (sim) and our D2XX
# libraries (ftd2xx) sit beside the product and reach it from outside.
set(allowed_platform "")
set(allowed_bus platform)
set(allowed_formula platform bus)
set(allowed_database platform bus formula)
set(allowed_firmware platform bus)
set(allowed_driver platform bus)
set(allowed_usb platform bus driver)
set(allowed_link platform bus driver usb firmware)
set(allowed_diagnosis platform bus formula database link)
set(allowed_box platform bus formula database link diagnosis)
set(allowed_emulation platform bus driver database link)
set(allowed_trace platform bus link)
set(allowed_update platform)
set(allowed_session platform bus formula database firmware driver usb link diagnosis box
    emulation trace update sim)
set(allowed_cli platform bus formula database firmware driver usb link diagnosis box emulation
    trace update session)
set(allowed_app platform bus formula database firmware driver usb link diagnosis box emulation
    trace update session)
set(allowed_sim platform bus driver firmware usb link)
set(allowed_ftd2xx platform bus usb sim)

file(GLOB folders RELATIVE ${SOURCE_DIR}/src LIST_DIRECTORIES true ${SOURCE_DIR}/src/*)
set(layers "")
foreach(folder ${folders})
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    list(APPEND layers ${folder})
  endif()
endforeach()

set(faults "")
foreach(layer ${layers})
  if(NOT DEFINED allowed_${layer})
    string(APPEND faults "src/${layer}: a folder without a place in the layers\n")
    continue()
  endif()
  file(GLOB_RECURSE sources ${SOURCE_DIR}/src/${layer}/*.h ${SOURCE_DIR}/src/${layer}/*.cpp
       ${SOURCE_DIR}/src/${layer}/*.in)
  foreach(source ${sources})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]+|Qt[A-Za-z]*/)" AND NOT layer STREQUAL "app")
        string(APPEND faults "${shown}: Qt outside src/app: ${line}\n")
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([a-z0-9_]+)/")
        set(target ${CMAKE_MATCH_1})
        list(FIND layers ${target} known)
        list(FIND allowed_${layer} ${target} permitted)
        if(NOT known EQUAL -1 AND NOT target STREQUAL layer AND permitted EQUAL -1)
          string(APPEND faults "${shown}: ${layer} must not include ${target}: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers:\n${faults}")
endif()
message(STATUS "Layers hold in ${SOURCE_DIR}/src")
