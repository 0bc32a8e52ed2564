# Installation and packaging.
#
#   cmake --install <build> --prefix <folder>
#       lays out a portable application folder: the program, the dictionary
#       converter, a Server.INI template, demo dictionaries, the notice file.
#   cpack -G DEB   (in the build folder)
#       builds norvane_<version>_<arch>.deb: that folder under /opt/norvane,
#       a desktop entry and an icon, the copyright file and changelog, the
#       Debian packages it needs.
#
# Every library the program needs comes from Debian packages (Qt 6,
# libsodium, mdbtools, SQLite, libxlsxwriter and, for SQL Server, unixODBC
# with FreeTDS), so the folder carries none of its own.
#
# Windows (WIN32): the same folder with norvane.exe, norvane-dict.exe and
# norvane-demo.exe and the icon; no launcher, desktop entry or Debian package.
# scripts/build-windows.sh adds the DLLs and Qt plug-ins beside the programs
# (scripts/win/deploy.sh) and makes the installer (scripts/win/norvane.nsi).
include_guard(GLOBAL)

set(NORVANE_ASSETS ${CMAKE_SOURCE_DIR}/assets)
set(NORVANE_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${NORVANE_PACKAGING_DIR})

# The Server.INI template in the form the program reads: code page 936, CRLF.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NORVANE_ASSETS}/Server.INI.in)
file(READ ${NORVANE_ASSETS}/Server.INI.in _norvane_ini)
string(REPLACE "\r\n" "\n" _norvane_ini "${_norvane_ini}")
string(REPLACE "\n" "\r\n" _norvane_ini "${_norvane_ini}")
file(WRITE ${NORVANE_PACKAGING_DIR}/Server.INI.utf8 "${_norvane_ini}")
find_program(NORVANE_ICONV iconv REQUIRED)
execute_process(COMMAND ${NORVANE_ICONV} -f UTF-8 -t CP936 ${NORVANE_PACKAGING_DIR}/Server.INI.utf8
                OUTPUT_FILE ${NORVANE_PACKAGING_DIR}/Server.INI RESULT_VARIABLE _norvane_rc)
if(NOT _norvane_rc EQUAL 0)
  message(FATAL_ERROR "Server.INI template: iconv to code page 936 failed")
endif()

# --- the application folder (component "app") ---
if(WIN32)
  install(TARGETS norvane norvane-dict norvane-demo RUNTIME DESTINATION . COMPONENT app)
  install(FILES ${NORVANE_PACKAGING_DIR}/Server.INI ${NORVANE_ASSETS}/Install.txt ${NORVANE_ASSETS}/norvane.ico
          DESTINATION . COMPONENT app)
else()
  install(TARGETS norvane norvane-dict RUNTIME DESTINATION . COMPONENT app)
  install(PROGRAMS ${NORVANE_ASSETS}/norvane-launch DESTINATION . COMPONENT app)
  install(FILES ${NORVANE_PACKAGING_DIR}/Server.INI ${NORVANE_ASSETS}/Install.txt ${NORVANE_ASSETS}/norvane.png
          DESTINATION . COMPONENT app)
endif()

# The demo generator runs on the build machine: a cross-built one through the
# emulator (Wine, cmake/Windows.cmake), given the folder as a Windows path.
set(_norvane_demo_run "\"$<TARGET_FILE:norvane-demo>\" \"\${_stage}\"")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(_norvane_demo_run "\"${CMAKE_CROSSCOMPILING_EMULATOR}\" \"$<TARGET_FILE:norvane-demo>\" \"Z:\${_stage}\"")
endif()

# Demo dictionaries and the notice file, as the demo generator writes them
# (generated again only when the generator changed; the demo server it also
# writes is not shipped).
install(CODE "
  set(_stage \"${NORVANE_PACKAGING_DIR}/demo\")
  if(NOT EXISTS \"\${_stage}/Dict_UFT.sqlite\" OR NOT EXISTS \"\${_stage}/Readme.txt\"
     OR \"$<TARGET_FILE:norvane-demo>\" IS_NEWER_THAN \"\${_stage}/Readme.txt\")
    if(NOT DEFINED ENV{ASAN_OPTIONS})
      set(ENV{ASAN_OPTIONS} detect_leaks=0)
    endif()
    file(REMOVE_RECURSE \"\${_stage}\")
    execute_process(COMMAND ${_norvane_demo_run} RESULT_VARIABLE _rc OUTPUT_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR \"norvane-demo failed (\${_rc})\")
    endif()
    file(REMOVE_RECURSE \"\${_stage}/demo-server\" \"\${_stage}/Server.INI\")
  endif()
  file(GLOB _dicts \"\${_stage}/Dict_*.sqlite\")
  file(INSTALL \${_dicts} \"\${_stage}/Readme.txt\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
" COMPONENT app)

if(WIN32)
  return()
endif()

# --- for the package only (component "desktop"): desktop integration, copyright and changelog ---
install(FILES ${NORVANE_ASSETS}/norvane.desktop DESTINATION /usr/share/applications
        COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${NORVANE_ASSETS}/norvane.png DESTINATION /usr/share/icons/hicolor/256x256/apps
        COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${NORVANE_ASSETS}/norvane.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
        COMPONENT desktop EXCLUDE_FROM_ALL)

# The package's copyright file and changelog (gzip -9n: the same bytes on every build).
configure_file(${NORVANE_ASSETS}/changelog.in ${NORVANE_PACKAGING_DIR}/changelog @ONLY)
find_program(NORVANE_GZIP gzip REQUIRED)
execute_process(COMMAND ${NORVANE_GZIP} -9nc ${NORVANE_PACKAGING_DIR}/changelog
                OUTPUT_FILE ${NORVANE_PACKAGING_DIR}/changelog.gz RESULT_VARIABLE _norvane_rc)
if(NOT _norvane_rc EQUAL 0)
  message(FATAL_ERROR "changelog: gzip failed")
endif()
install(FILES ${NORVANE_ASSETS}/copyright ${NORVANE_PACKAGING_DIR}/changelog.gz DESTINATION /usr/share/doc/norvane
        COMPONENT desktop EXCLUDE_FROM_ALL)

# --- the .deb ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Norvane maintainers <support@norvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Direct table access for UFIDA small-business accounting databases")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Norvane lets the person who looks after a UFIDA small-business accounting\ninstallation reach the SQL Server tables of one account set directly: pick a\ntable through the Chinese data dictionary, see its rows under Chinese\ncaptions, filter, sort, edit in place, export and run SQL scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/norvane)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL app desktop)
if(NOT NORVANE_SANITIZE)
  set(CPACK_STRIP_FILES ON)
endif()

# Libraries the executables link come from dpkg-shlibdeps where it is there;
# plug-ins and drivers loaded at run time are named here.
set(_norvane_runtime "libqt6sql6-sqlite, libqt6sql6-odbc, qt6-qpa-plugins, qt6-translations-l10n, unixodbc, tdsodbc")
find_program(NORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_norvane_runtime}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6sql6, libqscintilla2-qt6-15, libsodium23, libmdb3, libsqlite3-0, libxlsxwriter4, ${_norvane_runtime}")
endif()
include(CPack)
