# The Debian package of the whole suite, built by CPack from the install rules of every program:
#   cmake --build build --target package     (scripts/package does this in a build of its own)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME japanese-desktop-utilities)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Japanese desktop utilities maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese desktop utilities: kana converters, renamer, line filter and more")
set(CPACK_PACKAGE_DESCRIPTION "Eleven small Japanese desktop programs on Qt 6: two kana converters, a MIDI \
header viewer, a batch file renamer, a deviation score table, a line filter, an arithmetic progression \
lister, a linear equation solver, a clipboard bitmap capturer, a key-mash rate meter and a sliding fifteen \
puzzle.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The paths built into the programs and launcher entries (Slidora's pictures) are those of the build's
# own prefix; scripts/package builds with /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time is named here:
# the X11 platform plugin, the Japanese fonts the designs ask for and Qt's Japanese translation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-ipafont-gothic, qt6-translations-l10n")
include(CPack)

# The package of this very build: its contents, dependencies and one program started from it.
if(SUITE_TESTS)
  add_test(NAME package_contents COMMAND ${PROJECT_SOURCE_DIR}/cmake/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package_contents PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
