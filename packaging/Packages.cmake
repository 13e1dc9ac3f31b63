# The four Debian packages, one per install component. dpkg-shlibdeps finds the libraries the programs
# link; Depends adds what they load or start without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvexit)
set(CPACK_PACKAGE_VENDOR "OrvexIT")
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "OrvexIT Kit Developers <kit@orvexit.com>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.orvexit.com/")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(version_release "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(debian ${CMAKE_CURRENT_SOURCE_DIR}/debian)

# Every package carries its changelog, compressed as Debian wants it (no name, no time in the header).
foreach(package IN ITEMS orvexcode orvexcode-boardsim orvexit-teacher orvexit-servers)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog/${package}/changelog.Debian)
  string(TOUPPER ${package} upper)
  file(WRITE ${changelog} "${package} (${version_release}) unstable; urgency=medium\n\n  * Packages for a school's computers.\n\n -- ${CPACK_PACKAGE_CONTACT}  Wed, 16 Dec 2026 12:00:00 +0000\n")
  execute_process(COMMAND gzip -9nf ${changelog})
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
endforeach()

set(CPACK_COMPONENTS_ALL orvexcode orvexcode-boardsim orvexit-servers)
if(ORVEX_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL orvexit-teacher)
endif()

set(CPACK_COMPONENT_ORVEXCODE_DESCRIPTION "Coding lessons and tools for the OrvexBoard learning kit
OrvexCode shows the kit's lessons as web pages, runs the student's
MicroPython programs on the ESP32 board, and offers a serial terminal, a
code editor and a block editor. The package also holds the board doctor,
which says why a board does not open, the downloader and the student's help
call.")
set(CPACK_DEBIAN_ORVEXCODE_PACKAGE_DEPENDS "fonts-nanum, qt6-qpa-plugins")
# Every desktop has these; a machine without them (a container checking the package) still runs
# OrvexCode, only the board doctor's root fix and the opening of outside links need them.
set(CPACK_DEBIAN_ORVEXCODE_PACKAGE_RECOMMENDS "pkexec, xdg-utils, udev")
set(CPACK_DEBIAN_ORVEXCODE_PACKAGE_CONTROL_EXTRA "${debian}/orvexcode/conffiles;${debian}/orvexcode/postinst;${debian}/orvexcode/postrm")

set(CPACK_COMPONENT_ORVEXCODE-BOARDSIM_DESCRIPTION "Simulated OrvexBoard for classes without boards
A stand-in for the kit's ESP32 board that runs real MicroPython (its
WebAssembly build, shipped in the package) under Node.js behind a
pseudo-terminal. The menu entry Simulated board starts OrvexCode connected
to it.")
set(CPACK_DEBIAN_ORVEXCODE-BOARDSIM_PACKAGE_DEPENDS "orvexcode (= ${version_release}), nodejs (>= 18), python3")
set(CPACK_DEBIAN_ORVEXCODE-BOARDSIM_PACKAGE_ARCHITECTURE all)

set(CPACK_COMPONENT_ORVEXIT-TEACHER_DESCRIPTION "Teacher's programs for the OrvexBoard help call
The teacher's viewer takes students' questions from the call center, chats
with the student and controls the student's screen through the relay;
orvexit-teacher is the same on a console.")
set(CPACK_DEBIAN_ORVEXIT-TEACHER_PACKAGE_DEPENDS "fonts-nanum, qt6-qpa-plugins")

set(CPACK_COMPONENT_ORVEXIT-SERVERS_DESCRIPTION "Call center and relay for the OrvexBoard help call
The call center takes students' questions and passes them to teachers; the
relay carries remote control between a student's screen and a teacher's
viewer. Both run as systemd services under a system user and stay disabled
until configured in /etc/orvexit/.")
set(CPACK_DEBIAN_ORVEXIT-SERVERS_PACKAGE_DEPENDS "systemd")
set(CPACK_DEBIAN_ORVEXIT-SERVERS_PACKAGE_CONTROL_EXTRA "${debian}/orvexit-servers/conffiles;${debian}/orvexit-servers/postinst;${debian}/orvexit-servers/prerm;${debian}/orvexit-servers/postrm")

include(CPack)
