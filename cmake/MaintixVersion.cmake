# The project's version in four parts (a missing part is 0), as our ELF files carry it.
set(MAINTIX_VERSION_PARTS)
foreach(name MAJOR MINOR PATCH TWEAK)
  set(part "${CMAKE_PROJECT_VERSION_${name}}")
  if(part STREQUAL "")
    set(part 0)
  endif()
  list(APPEND MAINTIX_VERSION_PARTS ${part})
endforeach()
list(JOIN MAINTIX_VERSION_PARTS "." MAINTIX_VERSION_TEXT)
list(JOIN MAINTIX_VERSION_PARTS ", " MAINTIX_VERSION_NOTE_PARTS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_note.cpp.in
               ${PROJECT_BINARY_DIR}/version_note.cpp @ONLY)

# maintix_embed_version(target): the target's file carries the version in an ELF note, which
# the about box and `zelbus --version` read without running the file.
function(maintix_embed_version target)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version_note.cpp)
endfunction()
