# Helpers that keep every folder's CMakeLists.txt to a few lines.
#
# suite_warnings(target): the project's own warning level for one target.
#
# add_suite_library(NAME tamuzel_window SOURCES form_main.cpp LIBS kana_window)
#   a static library of the project's own code; its users include its headers by their path from
#   the top of the tree ("renamer/rename_rules.h").
#
# add_utility(NAME Tamuzel SOURCES main.cpp LIBS tamuzel_window
#             DESKTOP Tamuzel.desktop ICON tamuzel.svg
#             SUMMARY_JA "..." SUMMARY_EN "..."
#             [FIRST_WINDOW "message box" FIRST_TITLE "連立方程式"] [START_IN pictures]
#             [SAVES_BESIDE_ITSELF] [XWAYLAND])
#   builds the program to build/bin/<NAME>, installs it with its launcher entry and icon,
#   and adds it to the suite's one list of programs. The launcher entry is written at install
#   time (cmake/install_launcher.cmake), so that it names the prefix it is installed into; a
#   DESKTOP file ending in .in is installed without the .in. Its manual pages and AppStream
#   metadata come from packaging.cmake.
#   The optional facts are for the scripts that start every program (bench/startup/run):
#   FIRST_WINDOW says what the first window is ("main window" unless given), FIRST_TITLE its
#   title where another window could be taken for it, START_IN the folder below the program's
#   own that it is started in, and SAVES_BESIDE_ITSELF that it writes into the folder of its
#   program file, so that it is started from a copy.
#   XWAYLAND: in a Wayland session the program runs under XWayland unless the user sets
#   QT_QPA_PLATFORM, because its job needs what Wayland withholds from its programs (the README
#   says which); the others run as Wayland programs there. rt::ThisProgram() carries the choice.
#
# The list of programs, in the order of the add_utility calls, for whatever goes over all of
# them: CMake reads the global property SUITE_PROGRAM_NAMES, scripts read build/programs.tsv,
# one line a program and one tab between fields, none of them empty ("-" for none):
#   NAME  SUMMARY_JA  SUMMARY_EN  FOLDER  FIRST_WINDOW  FIRST_TITLE  START_IN  SAVES_BESIDE_ITSELF  PLATFORM
# FOLDER and START_IN are relative to the top of the source tree; SAVES_BESIDE_ITSELF is yes or
# no, PLATFORM (in a Wayland session) wayland or xwayland.
# A program's screenshot recipe is FOLDER/screenshot.sh (scripts/screenshots).
#
# add_suite_test(NAME x_test SOURCES x_test.cpp LIBS x [WINDOW] [SERIAL] [LABELS e2e ...])
#   one GoogleTest executable registered with CTest; WINDOW links the headless window test
#   main (offscreen platform, scripted dialogs); SERIAL runs each of its tests alone (real windows
#   on a shared display).
#
# add_suite_tool(NAME x_tool SOURCES x_tool.cpp [LIBS x ...] [EXCLUDE_FROM_ALL])
#   a helper program of the tests, the benchmarks or the developers, built to build/bin/<NAME> with
#   the project's warnings. It is built whatever SUITE_TESTS says: a tool that only tests use is
#   added inside if(SUITE_TESTS); EXCLUDE_FROM_ALL builds it only when asked for by name.
#
# add_suite_e2e(NAME x_end_to_end COMMAND script-or-program args... [TIMEOUT seconds])
#   an end-to-end test of a real program under a private X server (scripts/with-xvfb), labelled
#   e2e. It runs alone: real key events and clipboard round trips lose their timing when the
#   machine is busy with the other tests. Exit code 77 means skipped (no X server or tool).
#
# add_suite_wayland_e2e(NAME x_wayland COMMAND script-or-program args... [TIMEOUT seconds])
#   the same in a private Wayland session with XWayland (scripts/with-wayland), labelled wayland.
#
# SUITE_LOGIC_ONLY (Windows, for now): the programs and the libraries over the form engine (those
# that link rt or another such library) are defined but left out of the build, and the window
# tests are not added; the logic libraries and their tests build as everywhere.

set(SUITE_LINUX_ONLY_TESTS vornick_logic_test nadelix_logic_test)

function(suite_warnings target)
  # Designs are written with designated initializers that leave the defaults out on purpose.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  # Errors only where the project's own scripts ask for them: a packager's or an IDE's build with
  # another compiler must not fail on a warning that compiler adds.
  if(SUITE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Whether `libs` name the form engine or a library over it (SUITE_LOGIC_ONLY).
function(suite_needs_windows out)
  get_property(window_libraries GLOBAL PROPERTY SUITE_WINDOW_LIBRARIES)
  set(${out} FALSE PARENT_SCOPE)
  foreach(lib ${ARGN})
    if(lib STREQUAL "rt" OR lib IN_LIST window_libraries)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(add_suite_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(exclude "")
  if(SUITE_LOGIC_ONLY)
    suite_needs_windows(windows ${L_LIBS})
    if(windows)
      # Defined, so that the folder's other lines about it (qt_add_resources) hold, but not built.
      set_property(GLOBAL APPEND PROPERTY SUITE_WINDOW_LIBRARIES ${L_NAME})
      set(exclude EXCLUDE_FROM_ALL)
    endif()
  endif()
  add_library(${L_NAME} STATIC ${exclude} ${L_SOURCES})
  # Only the top of the tree: every include names its folder ("runtime/form.h").
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${L_NAME} PUBLIC ${L_LIBS})
  suite_warnings(${L_NAME})
endfunction()

set(SUITE_PROGRAMS_FILE ${CMAKE_BINARY_DIR}/programs.tsv)
file(WRITE ${SUITE_PROGRAMS_FILE} "")

function(add_utility)
  cmake_parse_arguments(U "SAVES_BESIDE_ITSELF;XWAYLAND" "NAME;DESKTOP;ICON;SUMMARY_JA;SUMMARY_EN;FIRST_WINDOW;FIRST_TITLE;START_IN"
                        "SOURCES;LIBS" ${ARGN})
  if(SUITE_LOGIC_ONLY)
    # A program is its windows: defined, so that the folder's other lines about it hold, but
    # neither built, installed nor listed.
    add_executable(${U_NAME} EXCLUDE_FROM_ALL ${U_SOURCES})
    return()
  endif()
  add_executable(${U_NAME} ${U_SOURCES})
  target_link_libraries(${U_NAME} PRIVATE ${U_LIBS})
  # rt::ThisProgram() in main.cpp: the name and descriptions that --help prints.
  set(platform wayland)
  set(platform_value rt::PreferredPlatform::Wayland)
  if(U_XWAYLAND)
    set(platform xwayland)
    set(platform_value rt::PreferredPlatform::X11)
  endif()
  target_compile_definitions(${U_NAME} PRIVATE SUITE_PROGRAM_NAME="${U_NAME}"
                             SUITE_PROGRAM_SUMMARY_JA="${U_SUMMARY_JA}" SUITE_PROGRAM_SUMMARY_EN="${U_SUMMARY_EN}"
                             SUITE_PROGRAM_PLATFORM=${platform_value})
  suite_warnings(${U_NAME})
  install(TARGETS ${U_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(U_DESKTOP)
    get_filename_component(entry_source ${U_DESKTOP} ABSOLUTE)
    get_filename_component(entry_name ${U_DESKTOP} NAME)
    string(REGEX REPLACE "\\.in$" "" entry_name ${entry_name})
    install(CODE "set(entry_source [[${entry_source}]])
      set(entry_name [[${entry_name}]])
      set(entry_bindir [[${CMAKE_INSTALL_BINDIR}]])
      set(entry_datadir [[${CMAKE_INSTALL_DATADIR}]])
      include([[${PROJECT_SOURCE_DIR}/cmake/install_launcher.cmake]])")
  endif()
  set_property(GLOBAL APPEND PROPERTY SUITE_PROGRAM_NAMES ${U_NAME})
  if(U_ICON)
    get_filename_component(ext ${U_ICON} LAST_EXT)
    string(TOLOWER ${U_NAME} icon_name)
    if(ext STREQUAL ".svg")
      set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    else()
      set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
    endif()
    install(FILES ${U_ICON} DESTINATION ${icon_dir} RENAME ${icon_name}${ext})
  endif()
  # A field of the list: tabs and line breaks would split it, and an empty field would vanish
  # between two tabs when a shell splits the line.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(start_in -)
  if(U_START_IN)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${U_START_IN})
      message(FATAL_ERROR "add_utility(${U_NAME}): START_IN ${U_START_IN} is no folder in ${folder}")
    endif()
    set(start_in ${folder}/${U_START_IN})
  endif()
  if(NOT U_FIRST_WINDOW)
    set(U_FIRST_WINDOW "main window")
  endif()
  if(NOT U_FIRST_TITLE)
    set(U_FIRST_TITLE -)
  endif()
  set(beside no)
  if(U_SAVES_BESIDE_ITSELF)
    set(beside yes)
  endif()
  foreach(field U_NAME U_SUMMARY_JA U_SUMMARY_EN folder U_FIRST_WINDOW U_FIRST_TITLE start_in beside platform)
    if("${${field}}" STREQUAL "" OR "${${field}}" MATCHES "[\t\n]")
      message(FATAL_ERROR "add_utility(${U_NAME}): ${field} is empty or holds a tab or a line break")
    endif()
  endforeach()
  set(line "${U_NAME}\t${U_SUMMARY_JA}\t${U_SUMMARY_EN}\t${folder}\t${U_FIRST_WINDOW}\t${U_FIRST_TITLE}\t${start_in}\t${beside}\t${platform}")
  file(APPEND ${SUITE_PROGRAMS_FILE} "${line}\n")
endfunction()

function(add_suite_test)
  if(NOT SUITE_TESTS AND NOT SUITE_LOGIC_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "WINDOW;SERIAL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  if(SUITE_LOGIC_ONLY)
    suite_needs_windows(windows ${T_LIBS})
    if(T_WINDOW OR windows)
      return()
    endif()
  endif()
  # Logic tests whose files are Linux's through and through (mounts, strace, modes, inodes): left
  # out of a Windows build until they have Windows cases of their own.
  if(WIN32 AND T_NAME IN_LIST SUITE_LINUX_ONLY_TESTS)
    message(STATUS "${T_NAME}: Linux's own for now (${T_NAME} in SUITE_LINUX_ONLY_TESTS), not built for Windows")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  suite_warnings(${T_NAME})
  # An empty ENVIRONMENT value would vanish from the list and take LABELS as its value.
  set(properties "")
  if(T_WINDOW)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} rt_window_test_main Qt6::Test GTest::gtest GTest::gmock)
    list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    list(APPEND T_LABELS window)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  if(T_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${T_NAME} ${properties}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

function(add_suite_tool)
  cmake_parse_arguments(T "EXCLUDE_FROM_ALL" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_EXCLUDE_FROM_ALL)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  suite_warnings(${T_NAME})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})  # includes name their folder
  if(T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  endif()
endfunction()

# One end-to-end test in a session of its own: `session` is the script that makes it
# (scripts/with-xvfb, scripts/with-wayland), `label` the test's label.
function(suite_session_test session label)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(E "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 120)
  endif()
  add_test(NAME ${E_NAME} COMMAND ${PROJECT_SOURCE_DIR}/scripts/${session} ${E_COMMAND})
  set_tests_properties(${E_NAME} PROPERTIES LABELS ${label} SKIP_RETURN_CODE 77 TIMEOUT ${E_TIMEOUT} RUN_SERIAL TRUE)
endfunction()

function(add_suite_e2e)
  suite_session_test(with-xvfb e2e ${ARGN})
endfunction()

function(add_suite_wayland_e2e)
  suite_session_test(with-wayland wayland ${ARGN})
endfunction()
