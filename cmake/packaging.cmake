# Installation, the Debian package and their tests.
#
#   cmake --install build --prefix ~/.local    (--strip for stripped programs)
#   cd build && cpack -G DEB
#
# installs bin/quillpod and bin/quillpod-view, their man pages gzip
# compressed in share/man/man1 and share/doc/quillpod/ (README.md,
# QUILLPOD.CFG.example, cp437_fallbacks.txt, copyright, changelog.gz), and packs the same
# files below /usr, stripped, into quillpod_1.00_<arch>.deb.

include(GNUInstallDirs)

install(TARGETS quillpod quillpod-view
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual pages name the documents' directory of the prefix installed
# to, which is known only at install time (cpack installs to /usr).
foreach(_quillpod_page quillpod.1 quillpod-view.1)
  install(CODE "
    set(QUILLPOD_MAN_SOURCE \"${PROJECT_SOURCE_DIR}/doc/${_quillpod_page}\")
    set(QUILLPOD_MAN_DIR \"${CMAKE_INSTALL_MANDIR}/man1\")
    set(QUILLPOD_DOC_DIR \"${CMAKE_INSTALL_DOCDIR}\")
    set(QUILLPOD_MAN_WORK \"${PROJECT_BINARY_DIR}/man-pages\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/install_man_page.cmake\")")
endforeach()
# CMAKE_INSTALL_DOCDIR is share/doc/quillpod.  copyright is the Debian name
# of the licence.  The change log is packed gzip -9n as Debian wants it, and
# named changelog.gz: the package is its own upstream (version 1.00, no
# Debian revision), and for such a native package Debian (and lintian,
# wrong-name-for-changelog-of-native-package) wants that name, not
# changelog.Debian.gz.
install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/doc/QUILLPOD.CFG.example
              ${PROJECT_SOURCE_DIR}/src/text/cp437_fallbacks.txt
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(_quillpod_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${_quillpod_changelog}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
          > ${_quillpod_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(quillpod_changelog ALL DEPENDS ${_quillpod_changelog})
install(FILES ${_quillpod_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The version as the program prints it: "1.00", never "1.0" or "1.00.0".
set(CPACK_PACKAGE_NAME quillpod)
set(CPACK_PACKAGE_VERSION "${QUILLPOD_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Quillpod Authors")
set(CPACK_PACKAGE_CONTACT "The Quillpod Authors <quillpod@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "newsletter generator for bulletin-board systems")
set(CPACK_PACKAGE_DESCRIPTION
    "quillpod turns the plain text file a sysop writes into the board's
newsletter display file BBSNEWS.BBS: code page 437 text with the board's
display codes, a header with the board's name, the date and the sysop's
name, and a trailer. The board directory, the board's name and the sysop's
name come from QUILLPOD.CFG; DOS names in it are found on Linux regardless
of case, with drive letters mapped by QUILLPOD_DRIVE_A to QUILLPOD_DRIVE_Z.
Failed runs are recorded in the error log QUILLPOD.ERR.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME quillpod)
set(CPACK_DEBIAN_PACKAGE_VERSION "${QUILLPOD_VERSION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quillpod_1.00_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends (libc6, libstdc++6, libgcc-s1, ...) is computed by dpkg-shlibdeps
# from the binary, never written by hand.  A sanitized build also depends on
# libasan/libubsan; packages for users come from a build without
# QUILLPOD_SANITIZE.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

if(QUILLPOD_TESTS)
  set(_quillpod_packaging_tests ${PROJECT_SOURCE_DIR}/tests/packaging)

  add_test(NAME packaging.man_page
           COMMAND sh ${_quillpod_packaging_tests}/man_page_test.sh
                   ${PROJECT_SOURCE_DIR}/doc/quillpod.1
                   ${PROJECT_SOURCE_DIR}/README.md)
  add_test(NAME packaging.install
           COMMAND sh ${_quillpod_packaging_tests}/install_test.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME packaging.deb
           COMMAND sh ${_quillpod_packaging_tests}/deb_test.sh
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR})
  # A fresh configure and build of its own, with GoogleTest hidden.
  add_test(NAME packaging.without_gtest
           COMMAND sh ${_quillpod_packaging_tests}/without_gtest_test.sh
                   ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR})
  # A release build of its own, packed and checked by lintian.
  add_test(NAME packaging.lintian
           COMMAND sh ${_quillpod_packaging_tests}/lintian_test.sh
                   ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${PROJECT_SOURCE_DIR})
  # Both install from the build directory, and every install rewrites its
  # install_manifest.txt: never at the same time.
  set_tests_properties(packaging.man_page packaging.install packaging.deb
                       packaging.without_gtest packaging.lintian
                       PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  set_tests_properties(packaging.install packaging.deb
                       PROPERTIES RESOURCE_LOCK quillpod_build_install)
endif()
