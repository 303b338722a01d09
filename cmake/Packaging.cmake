# Install layout and the Debian package (cpack -G DEB; ./scripts/package
# builds it in a release build folder of its own).
#
#   <prefix>/bin/brennimar-pack                 the packer
#   <prefix>/lib/brennimar/brennimar-host       the host every packed program is made from
#   <prefix>/share/doc/brennimar/               README and the demo project
#
# The host is not a program to start by itself, so it stays out of the
# command path; the packer finds it relative to its own location.
include(GNUInstallDirs)

set(BRENNIMAR_INSTALL_HOSTDIR "lib/brennimar" CACHE STRING
    "Folder of the installed host, relative to the install prefix")
set(BRENNIMAR_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/brennimar")

file(RELATIVE_PATH BRENNIMAR_HOST_FROM_BINDIR
     "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${BRENNIMAR_INSTALL_HOSTDIR}")
target_compile_definitions(brennimar-pack PRIVATE BRENNIMAR_HOST_FROM_BINDIR="${BRENNIMAR_HOST_FROM_BINDIR}")

install(TARGETS brennimar-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BRENNIMAR_BUILD_HOST)
  install(TARGETS brennimar-host RUNTIME DESTINATION ${BRENNIMAR_INSTALL_HOSTDIR})
endif()
install(FILES README.md DESTINATION ${BRENNIMAR_INSTALL_DOCDIR})
install(DIRECTORY examples/demo/ DESTINATION ${BRENNIMAR_INSTALL_DOCDIR}/examples/demo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennimar)
set(CPACK_PACKAGE_VENDOR "Brennimar developers")
set(CPACK_PACKAGE_CONTACT "Brennimar developers <dev@brennimar.local>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packs a web application into a single desktop program")
set(CPACK_PACKAGE_DESCRIPTION "brennimar-pack turns a folder of web files and a project file into one \
executable: a host built on Qt WebEngine, the application's encrypted settings \
and an archive of its pages. The packed program serves its pages from memory \
and gives them a native API, window.web.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# dpkg-shlibdeps names the packages of the libraries both programs link (Qt 6
# WebEngine and Widgets, libzip, OpenSSL, SQLite) with their lowest
# versions. Debian's Qt WebEngine library brings in what the engine loads
# without linking: QtWebEngineProcess (libqt6webenginecore6-bin, through the
# library's shlibs entry) and its resources (libqt6webengine6-data).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The host opens libcurl when it first downloads, unseen by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${BRENNIMAR_OPENED_LIBRARY_DEPENDS}")
# Links and files open through xdg-open when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
