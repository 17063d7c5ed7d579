# chessreplay_man_page(TARGET): the command's manual page in section 6 (games), from
# packaging/man/TARGET.6.in with the version and release date filled in. Compressed as
# Debian wants it (best compression, no name or time stamp) when the command is built,
# and installed with the command: a command not built has no page either. Windows has no
# manual pages.
include(GNUInstallDirs)
function(chessreplay_man_page target)
  if(WIN32)
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${target}.6)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${target}.6.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND sh -c "gzip -9 -n -c \"$0\" >\"$0.gz\"" ${page}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${target}-man DEPENDS ${page}.gz)
  add_dependencies(${target} ${target}-man)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 OPTIONAL)
endfunction()
