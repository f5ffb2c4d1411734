# Installs one launcher entry, run by `cmake --install` (and by CPack) rather than at configure
# time, so that the entry names the prefix it is really installed into: the same build installed
# with --prefix ~/.local or into the Debian package's /usr gets entries that start the programs
# from there.
#
# Set by the install(CODE) rule of add_utility:
#   entry_source   the launcher entry as written in the source tree (a .desktop or .desktop.in)
#   entry_name     its installed name, e.g. Slidora.desktop
#   entry_bindir   CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR of the configured build,
#   entry_datadir  relative to the prefix or absolute
#
# The entry's Exec= line names its program by name in the source; here it becomes the program's
# full path, so a launcher works even where PREFIX/bin is not on PATH. @SUITE_INSTALL_FULL_BINDIR@
# and @SUITE_INSTALL_FULL_DATADIR@ in the entry are replaced by the installed folders.

# A relative --prefix installs below the folder cmake --install runs in, which is also what a
# relative path means here; the entry gets the absolute path, as a launcher has no such folder.
function(full_install_dir out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# A value of a desktop entry's string key: the backslash is its escape character.
function(desktop_entry_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The program of an Exec= line: quoted where the path holds a character the command line would
# split or expand, with the quoting's own escapes, then the string escapes of the entry itself.
function(desktop_entry_program out path)
  string(REPLACE "%" "%%" path "${path}")
  if(path MATCHES "[^A-Za-z0-9/._+,@=-]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" path "${path}")
    set(path "\"${path}\"")
  endif()
  desktop_entry_string(path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

full_install_dir(bindir "${entry_bindir}")
full_install_dir(datadir "${entry_datadir}")
desktop_entry_string(SUITE_INSTALL_FULL_BINDIR "${bindir}")
desktop_entry_string(SUITE_INSTALL_FULL_DATADIR "${datadir}")

file(READ "${entry_source}" entry)
string(CONFIGURE "${entry}" entry @ONLY)
if(NOT entry MATCHES "\nExec=([A-Za-z0-9_]+)")
  message(FATAL_ERROR "${entry_source}: the Exec= line must begin with the program's name")
endif()
set(name "${CMAKE_MATCH_1}")
desktop_entry_program(program "${bindir}/${name}")
string(REPLACE "\nExec=${name}" "\nExec=${program}" entry "${entry}")

set(target "$ENV{DESTDIR}${datadir}/applications/${entry_name}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
