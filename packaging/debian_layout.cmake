# Run by CPack on the staged package, before it is packed: Debian puts the commands of a
# package in section games into /usr/games. Moves every installed command there and points
# the menu entries at it. The launcher finds its files relative to its own folder, which
# is as deep as the bin folder. Expects CPACK_CHESSREPLAY_BINDIR (relative to the prefix).
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(from "${root}/${CPACK_CHESSREPLAY_BINDIR}")
set(to "${root}/games")
file(GLOB commands "${from}/*")
file(MAKE_DIRECTORY "${to}")
foreach(command IN LISTS commands)
  get_filename_component(name "${command}" NAME)
  file(RENAME "${command}" "${to}/${name}")
endforeach()
file(REMOVE_RECURSE "${from}") # empty now

file(GLOB entries "${root}/share/applications/*.desktop")
foreach(entry IN LISTS entries)
  file(READ "${entry}" text)
  string(REPLACE "\nExec=${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_CHESSREPLAY_BINDIR}/"
    "\nExec=${CPACK_PACKAGING_INSTALL_PREFIX}/games/" text "${text}")
  file(WRITE "${entry}" "${text}")
endforeach()
