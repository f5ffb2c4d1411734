# The Debian package of the whole suite, built by CPack from the install rules of every program:
#   scripts/package      (a Release build of its own, with Debian's hardening flags, in build-package/)
#
# Besides the programs, their launcher entries and icons (add_utility), every install has:
#   share/man/man1/NAME.1.gz, share/man/ja/man1/NAME.1.gz   from docs/man/NAME.md (docs/man/to_roff.awk)
#   share/metainfo/ID.metainfo.xml                           from packaging/metainfo/NAME.metainfo.xml.in
#   share/doc/japanese-desktop-utilities/copyright, changelog.gz   from packaging/
# The manual pages and the metadata take each program's description from the README's table of
# programs, so that none of them can say something else.

set(SUITE_PACKAGE_NAME japanese-desktop-utilities)
# The AppStream ids of the programs: SUITE_APPSTREAM_ID_PREFIX.<name in lower case>.
set(SUITE_APPSTREAM_ID_PREFIX org.example.japanese_utilities)
# The suite's home page and where software centres fetch the pictures of docs/screenshots/ from.
# The project has neither yet, so by default the package and the AppStream data name none: a link
# that leads nowhere is worse than none. Whoever publishes them sets these.
set(SUITE_HOMEPAGE "" CACHE STRING "The suite's home page, for the package and the AppStream data (none when empty)")
set(SUITE_SCREENSHOTS_URL "" CACHE STRING
    "Where the pictures of docs/screenshots/ are published, for the AppStream data (none when empty)")
# Who made the programs, as the AppStream version in use writes it: <developer> from AppStream 1.0
# (Debian 13), which notes <developer_name> as deprecated; Debian 12's 0.16 knows only the latter.
set(suite_developer "The Japanese desktop utilities authors")
set(suite_appstream_version 1.0)
find_program(SUITE_APPSTREAMCLI appstreamcli)
if(SUITE_APPSTREAMCLI)
  execute_process(COMMAND ${SUITE_APPSTREAMCLI} --version OUTPUT_VARIABLE appstream_said ERROR_QUIET)
  if(appstream_said MATCHES "([0-9]+\\.[0-9]+)")
    set(suite_appstream_version ${CMAKE_MATCH_1})
  endif()
endif()
if(suite_appstream_version VERSION_LESS 1.0)
  set(APPSTREAM_DEVELOPER "<developer_name>${suite_developer}</developer_name>")
else()
  set(APPSTREAM_DEVELOPER "<developer id=\"${SUITE_APPSTREAM_ID_PREFIX}\">\n    <name>${suite_developer}</name>\n  </developer>")
endif()
if(SUITE_HOMEPAGE)
  set(APPSTREAM_HOMEPAGE "<url type=\"homepage\">${SUITE_HOMEPAGE}</url>")
else()
  set(APPSTREAM_HOMEPAGE "")
endif()

# The release date, from the changelog's top entry (" -- Name <mail>  Sun, 20 Dec 2026 12:00:00 +0000").
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 changelog_trailer)
if(NOT changelog_trailer MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in its top entry's trailer line")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${month}" month_digits)
string(LENGTH "${CMAKE_MATCH_1}" day_digits)
set(month_pad "")
set(day_pad "")
if(month_digits EQUAL 1)
  set(month_pad 0)
endif()
if(day_digits EQUAL 1)
  set(day_pad 0)
endif()
set(SUITE_RELEASE_DATE "${CMAKE_MATCH_3}-${month_pad}${month}-${day_pad}${CMAKE_MATCH_1}")

find_program(SUITE_AWK NAMES mawk gawk awk REQUIRED)
find_program(SUITE_GZIP gzip REQUIRED)

# The licence and the changelog, where Debian keeps them.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${SUITE_PACKAGE_NAME})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${SUITE_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
set(generated_docs ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

# A text of the README's table of programs as XML text: the Markdown code marks dropped.
function(readme_row_as_xml out text)
  string(REPLACE "`" "" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

get_property(programs GLOBAL PROPERTY SUITE_PROGRAM_NAMES)
foreach(name IN LISTS programs)
  # Its manual pages, English and Japanese.
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${name}.md)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${name} has no manual page: write docs/man/${name}.md")
  endif()
  foreach(lang en ja)
    if(lang STREQUAL "en")
      set(man_dir man1)
    else()
      set(man_dir ja/man1)
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${man_dir}/${name}.1)
    # Ninja makes an output's folder itself, Make does not.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/${man_dir}
      COMMAND ${SUITE_AWK} -v lang=${lang} -v program=${name} -v version=${PROJECT_VERSION}
              -v date=${SUITE_RELEASE_DATE} -f ${PROJECT_SOURCE_DIR}/docs/man/to_roff.awk
              ${PROJECT_SOURCE_DIR}/README.md ${source} > ${page}
      COMMAND ${SUITE_GZIP} -9nf ${page}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/docs/man/to_roff.awk ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/packaging/changelog
      COMMENT "Manual page ${man_dir}/${name}.1")
    list(APPEND generated_docs ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${man_dir})
  endforeach()

  # Its AppStream metadata, with the README's description.
  set(template ${PROJECT_SOURCE_DIR}/packaging/metainfo/${name}.metainfo.xml.in)
  if(NOT EXISTS ${template})
    message(FATAL_ERROR "${name} has no AppStream metadata: write packaging/metainfo/${name}.metainfo.xml.in")
  endif()
  if(NOT readme MATCHES "\n\\| ${name} \\| ([^|\n]*) \\| ([^|\n]*) \\|")
    message(FATAL_ERROR "README.md: the table of programs has no row for ${name}")
  endif()
  readme_row_as_xml(DESCRIPTION_JA "${CMAKE_MATCH_1}")
  readme_row_as_xml(DESCRIPTION_EN "${CMAKE_MATCH_2}")
  string(TOLOWER "${SUITE_APPSTREAM_ID_PREFIX}.${name}" APPSTREAM_ID)
  set(PROGRAM ${name})
  configure_file(${template} ${CMAKE_BINARY_DIR}/metainfo/${APPSTREAM_ID}.metainfo.xml.configured @ONLY)
  # Without a place for the pictures there are no screenshots, and an empty setting leaves no line.
  file(READ ${CMAKE_BINARY_DIR}/metainfo/${APPSTREAM_ID}.metainfo.xml.configured metainfo)
  if(NOT SUITE_SCREENSHOTS_URL)
    string(REGEX REPLACE "\n  <screenshots>.*</screenshots>" "" metainfo "${metainfo}")
  endif()
  string(REGEX REPLACE "\n[ ]*\n" "\n" metainfo "${metainfo}")
  set(metainfo_file ${CMAKE_BINARY_DIR}/metainfo/${APPSTREAM_ID}.metainfo.xml)
  set(metainfo_before "")
  if(EXISTS ${metainfo_file})
    file(READ ${metainfo_file} metainfo_before)
  endif()
  if(NOT metainfo STREQUAL metainfo_before)  # unchanged files keep their time, and the install stays quick
    file(WRITE ${metainfo_file} "${metainfo}")
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/metainfo/${APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()
add_custom_target(suite_docs ALL DEPENDS ${generated_docs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Japanese desktop utilities maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese desktop utilities: kana converters, renamer, line filter and more")
# CPack copies the description as it is: its lines are kept under 80 columns here.
set(CPACK_PACKAGE_DESCRIPTION "Eleven small Japanese desktop programs on Qt 6: two kana converters,
a MIDI header viewer, a batch file renamer, a deviation score table, a line
filter, an arithmetic progression lister, a linear equation solver, a
clipboard bitmap capturer, a key-mash rate meter and a sliding fifteen puzzle.
Every program speaks Japanese and comes with a launcher entry, an icon and a
manual page in Japanese and English.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(SUITE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SUITE_HOMEPAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The paths written into the launcher entries (the programs, Slidora's pictures) are those of the
# prefix installed into, which for the package is this one.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Stripped programs in the package; the debug symbols stay in the package build's own bin/ (CPack
# 3.25 makes no -dbgsym package for a build without components).
set(CPACK_STRIP_FILES ON)
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time is named here:
# the X11 and the Wayland platform plugins (GNOME and KDE start Wayland sessions), the SVG icons, the Japanese fonts the designs ask for and Qt's Japanese
# translation. Japanese typing reaches Qt 6 through an input method's platform-input-context plugin:
# ibus's comes with libqt6gui6 itself, fcitx5's is a package of its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The icons need Qt's SVG plugins: their own package from Debian 13 on, part of libqt6svg6 before
# (Qt 6.4), so that the package built on either release installs with icons on both.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland, qt6-svg-plugins | libqt6svg6 (<< 6.5), fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-mozc | ibus-mozc")
include(CPack)

