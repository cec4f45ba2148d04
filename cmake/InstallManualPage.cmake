# Part of the installation (install(SCRIPT)): writes the manual page with the
# data folder of the prefix installed to, and installs it.  Set before it:
# TARVOLEN_MANUAL_SOURCE (the page with @TARVOLEN_DATA_FOLDER@ blanks),
# TARVOLEN_MANUAL_WRITTEN (where the filled-in page is written),
# TARVOLEN_INSTALL_DATADIR and TARVOLEN_INSTALL_MANDIR (under the prefix
# unless absolute).
foreach(folder DATADIR MANDIR)
  set(${folder} "${TARVOLEN_INSTALL_${folder}}")
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
# In a manual page "-" may print as a hyphen; a path needs the minus sign.
string(REPLACE "-" "\\-" TARVOLEN_DATA_FOLDER "${DATADIR}")
configure_file("${TARVOLEN_MANUAL_SOURCE}" "${TARVOLEN_MANUAL_WRITTEN}" @ONLY)
file(INSTALL DESTINATION "${MANDIR}" TYPE FILE FILES "${TARVOLEN_MANUAL_WRITTEN}")
