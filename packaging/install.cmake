# SPDX-License-Identifier: GPL-3.0-or-later
# Installation. `cmake --install BUILD --prefix P` (or `make install PREFIX=P`) lays the
# program out as a desktop expects it:
#   P/bin/pokrmak                              launcher: enters the lists' folder, starts the program
#   P/libexec/pokrmak/pokrmak                  the program itself
#   P/lib/pokrmak/pokrmak-print.so             its printing, loaded at the first print
#   P/share/applications/cz.pokrmak.Pokrmak.desktop
#   P/share/metainfo/cz.pokrmak.Pokrmak.metainfo.xml
#   P/share/icons/hicolor/NxN/apps/cz.pokrmak.Pokrmak.png
#   P/share/man/man1/pokrmak.1, P/share/man/cs/man1/pokrmak.1
#   P/share/pokrmak-samples/*.dat              the lists a first start begins with
# The Debian package (debian/, `make deb`) installs the same tree for /usr.
include(GNUInstallDirs)

set(POKRMAK_APP_ID cz.pokrmak.Pokrmak)

# POKRMAK_PROGRAM_DIR and POKRMAK_MODULE_DIR come from the top-level CMakeLists.txt.
# Not under share/pokrmak: with the prefix ~/.local that is the user's own list folder.
set(POKRMAK_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/pokrmak-samples)

# The launcher finds the program and the samples relative to itself, so any prefix works.
file(RELATIVE_PATH POKRMAK_BIN_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${POKRMAK_PROGRAM_DIR}/pokrmak)
file(RELATIVE_PATH POKRMAK_BIN_TO_SAMPLES /${CMAKE_INSTALL_BINDIR} /${POKRMAK_SAMPLES_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pokrmak.sh.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/pokrmak @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${POKRMAK_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${POKRMAK_APP_ID}.metainfo.xml @ONLY)

install(TARGETS pokrmak RUNTIME DESTINATION ${POKRMAK_PROGRAM_DIR})
# Loaded, not run: among the libraries, since everything in libexec is made executable.
install(TARGETS pokrmak-print LIBRARY DESTINATION ${POKRMAK_MODULE_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/packaging/pokrmak DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${POKRMAK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${POKRMAK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pokrmak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pokrmak.cs.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/cs/man1
        RENAME pokrmak.1)

# Every size that has been drawn: assets/pictures/icon-N.png goes to hicolor NxN, named
# after the application's ID as the desktop entry and the metainfo name it.
file(GLOB pokrmak_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/pictures/icon-*.png)
foreach(icon IN LISTS pokrmak_icons)
  string(REGEX MATCH "icon-([0-9]+)\\.png$" _ ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps
          RENAME ${POKRMAK_APP_ID}.png)
endforeach()

file(GLOB pokrmak_samples CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/samples/*.dat)
install(FILES ${pokrmak_samples} DESTINATION ${POKRMAK_SAMPLES_DIR})
