# Windows builds (cross-compiled with MinGW-w64 on Debian; scripts/build-windows.sh).
#
# The Windows programs of the build (the demo generator at install time, the
# test programs under ctest) run under Wine through a small wrapper,
# <build>/wine-run, which puts the folders holding the DLLs they import (the
# Qt prefix, the MinGW run-time, the libraries of MINGW_EXTRA_ROOTS) on
# Wine's search path. WINEPREFIX comes from the caller's environment.
include_guard(GLOBAL)

if(NOT WIN32)
  return()
endif()

# The folders with the DLLs the programs import, in the order the deployment
# looks them up (scripts/win/deploy.sh).
set(NORVANE_WIN_DLL_DIRS "")
if(QT6_INSTALL_PREFIX)
  list(APPEND NORVANE_WIN_DLL_DIRS ${QT6_INSTALL_PREFIX}/bin)
endif()
foreach(_root ${MINGW_EXTRA_ROOTS})
  if(IS_DIRECTORY ${_root}/bin)
    list(APPEND NORVANE_WIN_DLL_DIRS ${_root}/bin)
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name OUTPUT_VARIABLE _libgcc
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_libgcc)
  get_filename_component(_gccdir ${_libgcc} DIRECTORY)
  list(APPEND NORVANE_WIN_DLL_DIRS ${_gccdir})
endif()
list(APPEND NORVANE_WIN_DLL_DIRS /usr/x86_64-w64-mingw32/lib)
list(REMOVE_DUPLICATES NORVANE_WIN_DLL_DIRS)

if(CMAKE_CROSSCOMPILING)
  set(_wine "${CMAKE_CROSSCOMPILING_EMULATOR}")
  if(NOT _wine)
    find_program(NORVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    set(_wine "${NORVANE_WINE64}")
  endif()
  set(_winepath "")
  foreach(_dir ${NORVANE_WIN_DLL_DIRS})
    string(APPEND _winepath "Z:${_dir};")
  endforeach()
  set(NORVANE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  file(CONFIGURE OUTPUT ${NORVANE_WINE_RUN} @ONLY CONTENT [=[#!/bin/sh
# Runs a Windows program of this build under Wine, with the folders of the
# DLLs it imports on Wine's search path (made by cmake/Windows.cmake).
WINEPATH="@_winepath@${WINEPATH:-}"
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer dialogs when Wine makes a new prefix.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH WINEDEBUG WINEDLLOVERRIDES
# Now and then, with many programs starting at once, Wine ends one before it
# has run: status not 0, not a word on standard output, within a moment. Such
# a start is made once more (and said so on standard error); a program that
# ran has written something (every test program does) or taken longer.
out=$(mktemp) st=$(mktemp)
trap 'rm -f "$out" "$st"' EXIT
attempt=1
while :; do
  started=$(date +%s%N)
  { "@_wine@" "$@"; echo $? >"$st"; } | tee "$out"
  status=$(cat "$st")
  ms=$((($(date +%s%N) - started) / 1000000))
  if [ "$status" = 0 ] || [ -s "$out" ] || [ "$ms" -ge 2000 ] || [ $attempt -gt 1 ]; then
    exit "${status:-1}"
  fi
  echo "wine-run: $1 ended after $ms ms with status $status and no output: started once more" >&2
  attempt=2
done
]=])
  file(CHMOD ${NORVANE_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  # Every target made from here on runs through it (ctest, gtest_discover_tests).
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NORVANE_WINE_RUN})
endif()

# Qt's own Chinese texts beside the build's programs, as the deployment puts
# them beside the installed ones (translations/, from Debian's
# qt6-translations-l10n: the same files on every system).
find_file(NORVANE_QTBASE_ZH_CN qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NORVANE_QTBASE_ZH_CN)
  file(COPY ${NORVANE_QTBASE_ZH_CN} DESTINATION ${CMAKE_BINARY_DIR}/app/translations)
endif()
