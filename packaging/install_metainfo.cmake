# Run by `cmake --install` after every other install rule: writes the software-centre
# entry, listing as provided binaries the commands this install put into the bin folder
# (the optional ones only when they were built). Expects CHESSREPLAY_BINDIR,
# CHESSREPLAY_METAINFO_IN (configured but for @CHESSREPLAY_PROVIDES@), CHESSREPLAY_METAINFO_DIR,
# CHESSREPLAY_METAINFO_NAME and CHESSREPLAY_STAGE to be set before.

# CMAKE_INSTALL_MANIFEST_FILES: what this install wrote so far, named without DESTDIR.
if(IS_ABSOLUTE "${CHESSREPLAY_BINDIR}")
  set(bindir "${CHESSREPLAY_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${CHESSREPLAY_BINDIR}")
endif()
set(commands "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(dir "${file}" DIRECTORY)
  if(dir STREQUAL bindir)
    get_filename_component(name "${file}" NAME)
    list(APPEND commands "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES commands)
list(SORT commands)
set(CHESSREPLAY_PROVIDES "")
foreach(name IN LISTS commands)
  string(APPEND CHESSREPLAY_PROVIDES "    <binary>${name}</binary>\n")
endforeach()
string(REGEX REPLACE "\n$" "" CHESSREPLAY_PROVIDES "${CHESSREPLAY_PROVIDES}")

string(MD5 stage_id "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged "${CHESSREPLAY_STAGE}/${stage_id}/${CHESSREPLAY_METAINFO_NAME}")
configure_file("${CHESSREPLAY_METAINFO_IN}" "${staged}" @ONLY)
if(IS_ABSOLUTE "${CHESSREPLAY_METAINFO_DIR}")
  file(INSTALL "${staged}" DESTINATION "${CHESSREPLAY_METAINFO_DIR}")
else()
  file(INSTALL "${staged}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${CHESSREPLAY_METAINFO_DIR}")
endif()
