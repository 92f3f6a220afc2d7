# Writes the program's desktop entry at install time, when the prefix is known: its Exec
# names the installed program by its full path, so the desktop starts it whether or not
# the prefix's bin/ is on the PATH. Runs inside `cmake --install` (CMAKE_INSTALL_PREFIX,
# DESTDIR) with KUMO_DESKTOP_TEMPLATE, KUMO_DESKTOP_BINDIR and KUMO_DESKTOP_DATADIR set.
set(program "${CMAKE_INSTALL_PREFIX}/${KUMO_DESKTOP_BINDIR}/kumo-cats")
if(IS_ABSOLUTE "${KUMO_DESKTOP_BINDIR}")
  set(program "${KUMO_DESKTOP_BINDIR}/kumo-cats")
endif()
# Exec's own rules: % doubled; a path with anything but plain characters is quoted, with
# ", `, $ and \ escaped inside the quotes and every \ escaped once more as a string's.
string(REPLACE "%" "%%" exec "${program}")
if(exec MATCHES "[^A-Za-z0-9/._+,=@:%-]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "\"${exec}\"")
endif()
set(KUMO_CATS_EXEC "${exec}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KUMO_DESKTOP_DATADIR}/applications/kumo-cats.desktop")
if(IS_ABSOLUTE "${KUMO_DESKTOP_DATADIR}")
  set(entry "$ENV{DESTDIR}${KUMO_DESKTOP_DATADIR}/applications/kumo-cats.desktop")
endif()
message(STATUS "Installing: ${entry}")
configure_file("${KUMO_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
