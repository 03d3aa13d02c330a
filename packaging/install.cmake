# Installation and the Debian package. `cmake --install BUILD --prefix P` (or
# `make install PREFIX=P`) lays the program out as a desktop expects it:
#   P/bin/pokrmak                              launcher: enters the lists' folder, starts the program
#   P/libexec/pokrmak/pokrmak                  the program itself
#   P/share/applications/cz.pokrmak.Pokrmak.desktop
#   P/share/metainfo/cz.pokrmak.Pokrmak.metainfo.xml
#   P/share/icons/hicolor/NxN/apps/pokrmak.png
#   P/share/pokrmak/samples/*.dat              the lists a first start begins with
# `make deb` packs the same tree for /usr with CPack.
include(GNUInstallDirs)

set(POKRMAK_APP_ID cz.pokrmak.Pokrmak)
set(POKRMAK_HOMEPAGE "https://example.org/pokrmak" CACHE STRING "Home page named by the AppStream metainfo")
set(POKRMAK_MAINTAINER "The Pokrmák developers <pokrmak@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(POKRMAK_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/pokrmak)
set(POKRMAK_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/pokrmak/samples)

# The launcher finds the program and the samples relative to itself, so any prefix works.
file(RELATIVE_PATH POKRMAK_BIN_TO_PROGRAM /root/${CMAKE_INSTALL_BINDIR} /root/${POKRMAK_PROGRAM_DIR}/pokrmak)
file(RELATIVE_PATH POKRMAK_BIN_TO_SAMPLES /root/${CMAKE_INSTALL_BINDIR} /root/${POKRMAK_SAMPLES_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/pokrmak.sh.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/pokrmak @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${POKRMAK_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${POKRMAK_APP_ID}.metainfo.xml @ONLY)

install(TARGETS pokrmak RUNTIME DESTINATION ${POKRMAK_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/packaging/pokrmak DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${POKRMAK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${POKRMAK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every launcher size that has been drawn: assets/pictures/icon-N.png goes to hicolor NxN.
file(GLOB pokrmak_icons CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/pictures/icon-*.png)
foreach(icon IN LISTS pokrmak_icons)
  string(REGEX MATCH "icon-([0-9]+)\\.png$" _ ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps
          RENAME pokrmak.png)
endforeach()

file(GLOB pokrmak_samples CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/samples/*.dat)
install(FILES ${pokrmak_samples} DESTINATION ${POKRMAK_SAMPLES_DIR})

# The Debian package. Library dependencies come from dpkg-shlibdeps; what the program
# loads at run time without linking it is named here: the faces its windows are laid out
# in (Liberation stands in for MS Sans Serif and Times New Roman), and Qt's Czech texts
# of the print dialog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pokrmak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${POKRMAK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household's weekly menu planner (Czech user interface)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${POKRMAK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
# Native Wayland windows; without it Qt falls back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Pokrmák keeps three lists of dishes (meat, meatless and sweet dishes) and
builds a menu for five or seven days from them: for each day the user picks
the kind of dish and the program draws one at random from that list, never
the same entry twice in one menu. The menu is shown on a sheet with its
period of validity and can be printed. The user interface is in Czech; the
lists are Windows-1250 text files in ~/.local/share/pokrmak.")
include(CPack)
