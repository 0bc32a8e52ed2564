#!/usr/bin/env bash
# Builds Norvane for Windows 10/11 x64 on Debian 12: cross-compiled with
# MinGW-w64 and the Windows kit (../shared/win, or $NORVANE_SHARED_DIR/win).
#
#   bash scripts/build-windows.sh
#
# Outputs (in $NORVANE_WIN_BUILD, default build-win/, under dist/):
#   Norvane-<version>-win64/       the portable folder: norvane.exe,
#                                  norvane-dict.exe, norvane-demo.exe, every DLL
#                                  and Qt plug-in beside them, Server.INI, the
#                                  demo dictionaries, Readme.txt
#   Norvane-<version>-win64.zip    the same folder as one file
#   Norvane-<version>-setup.exe    the installer (per user, Start-menu entry,
#                                  uninstaller)
# The libraries it links (the kit's Qt, libmdb, libsodium, libxlsxwriter,
# QScintilla, GoogleTest) are built once into a cache folder
# (scripts/win/build-libs.sh; $NORVANE_WIN_CACHE, default /var/cache/norvane-win).
# NORVANE_WIN_TESTS=1 builds the test programs too (the test command's
# Windows part). NORVANE_JOBS=N limits the parallelism.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/win/common.sh"
jobs=${NORVANE_JOBS:-$(nproc)}

if ! nv_kit_present; then
  echo "build-windows: no Windows kit in $nv_kit (qt-6.4.2-mingw64.tar.xz, mdbtools-1.0.0.tar.xz);" \
    "put it there or name its parent folder with NORVANE_SHARED_DIR" >&2
  exit 1
fi
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres makensis wine wineserver cmake ninja; do
  if ! command -v "$tool" >/dev/null; then
    echo "build-windows: $tool is missing: run bash scripts/install-deps.sh" >&2
    exit 1
  fi
done

JOBS=$jobs bash "$here/scripts/win/build-libs.sh" >/dev/null
build=${NORVANE_WIN_BUILD:-$here/build-win}
tests=OFF
[ "${NORVANE_WIN_TESTS:-}" = 1 ] && tests=ON
nv_configure "$build" -DCMAKE_BUILD_TYPE=Release -DNORVANE_TESTS=$tests >/dev/null
if [ $tests = ON ]; then
  cmake --build "$build" -j "$jobs"
else
  cmake --build "$build" -j "$jobs" --target norvane norvane-dict norvane-demo
fi

# The demo generator runs under Wine at install time, in a Wine prefix of the cache's.
export WINEPREFIX=${WINEPREFIX:-$nv_cache/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
dist=$build/dist
portable=$dist/Norvane-$version-win64
rm -rf "$dist"
mkdir -p "$dist"
bash "$here/scripts/win/portable.sh" "$build" "$portable" "$nv_qt" "$nv_libs/bin"
(cd "$dist" && cmake -E tar cf "Norvane-$version-win64.zip" --format=zip "Norvane-$version-win64")
makensis -V2 -DVERSION="$version" -DSRCDIR="$portable" -DICON="$here/assets/norvane.ico" \
  -DOUTFILE="$dist/Norvane-$version-setup.exe" "$here/scripts/win/norvane.nsi"
echo "build-windows: portable folder $portable"
echo "build-windows: zip             $dist/Norvane-$version-win64.zip"
echo "build-windows: installer       $dist/Norvane-$version-setup.exe"
