# The Debian package of the Linux program, built by CPack from what `cmake --install` puts under
# /usr: its dependencies come from the binary through dpkg-shlibdeps. Linux builds with GTK only.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvane developers")
set(CPACK_PACKAGE_CONTACT "Tarvane developers <packages@tarvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename the files of one folder in a batch")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The extended description under the summary; CPack indents its lines as a control file needs.
set(CPACK_PACKAGE_DESCRIPTION "Tarvane lists every file directly in one folder, hidden files included, by
its full path. It then appends an extension to every listed file on disk,
never overwriting a file that already has the new name, or replaces a text in
the listed names without touching a file. The window speaks Simplified Chinese.")

include(CPack)
