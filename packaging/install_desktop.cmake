# Run by `cmake --install`: writes the desktop entry with the absolute launcher and
# data folder of the prefix given at install time (CMAKE_INSTALL_PREFIX is that prefix
# here). Expects CHESSREPLAY_BINDIR, CHESSREPLAY_DATADIR, CHESSREPLAY_DESKTOP_IN and
# CHESSREPLAY_STAGE to be set before.
foreach(var BINDIR DATADIR)
  if(IS_ABSOLUTE "${CHESSREPLAY_${var}}")
    set(full_${var} "${CHESSREPLAY_${var}}")
  else()
    set(full_${var} "${CMAKE_INSTALL_PREFIX}/${CHESSREPLAY_${var}}")
  endif()
endforeach()

# Desktop entry values: backslashes doubled; Exec quoted when it holds more than
# plain path characters, and a literal % written as %%.
set(launcher "${full_BINDIR}/chessreplay")
if(launcher MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
  set(CHESSREPLAY_EXEC "${launcher}")
else()
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${launcher}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" CHESSREPLAY_EXEC "\"${quoted}\"")
endif()
string(REPLACE "\\" "\\\\" CHESSREPLAY_PATH "${full_DATADIR}/chessreplay")

# Staged under a name per destination, so installs to two prefixes at once do not mix.
string(MD5 stage_id "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staged "${CHESSREPLAY_STAGE}/${stage_id}/chessreplay.desktop")
configure_file("${CHESSREPLAY_DESKTOP_IN}" "${staged}" @ONLY)
file(INSTALL "${staged}" DESTINATION "${full_DATADIR}/applications")
