# The Debian package: what the install rules put down (cmake/PemuInstall.cmake)
# below /usr, its dependencies found by dpkg-shlibdeps from the libraries the
# programs and modules link. scripts/package builds it as
# build/package/pemu_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pemu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pemu developers <pemu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sender for wireless presentation receivers")
set(CPACK_PACKAGE_DESCRIPTION
  "Pemu shows the screen of this computer on a wireless presentation receiver in the\n"
  "local network: it finds the receivers, logs in to one and mirrors or extends the\n"
  "screen. It plays media files on the receiver, replays the receiver's input and\n"
  "shares USB devices with it. Brelvix runs it with logging on and collects its logs.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds the component "pemu", which is all the install puts down;
# installing it by component keeps CPack's manifest apart from that of a real
# install (install_manifest_pemu.txt), so that the uninstall target never
# takes the package's list for the user's.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Pemu;pemu;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Porvane, the package's own library, is found by dpkg-shlibdeps through the
# program's run path ($ORIGIN/../lib/pemu).
# What the programs start or load by name beside the libraries they link: the
# desktop's opener, nmcli for Wi-Fi, ffmpeg for the screen-stream helper, the
# media information library, the CJK font of two catalogs, udevadm for USB
# sharing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "xdg-utils, network-manager, ffmpeg, libmediainfo0v5, fonts-noto-cjk, udev")

include(CPack)
