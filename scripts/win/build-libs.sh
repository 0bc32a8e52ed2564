#!/usr/bin/env bash
# Builds, once, what the Windows build links besides the program's own code,
# for x86_64-w64-mingw32, into the cache folder of scripts/win/common.sh:
#   qt-6.4.2-mingw64/  the kit's Qt, unpacked (its target_qt.conf pointed at it)
#   libs/              libmdb (mdbtools 1.0.0 from the kit), libsodium,
#                      libxlsxwriter and QScintilla (Debian's source packages)
#   gtest/             GoogleTest from Debian's /usr/src/googletest
# A cache folder that is complete (its DONE file) is used as it is. Prints the
# folder. JOBS=N sets the build parallelism (default: the number of cores).
set -euo pipefail
. "$(dirname "$0")/common.sh"
if ! nv_kit_present; then
  echo "build-libs: no Windows kit in $nv_kit (qt-6.4.2-mingw64.tar.xz, mdbtools-1.0.0.tar.xz)" >&2
  exit 1
fi
[ -f "$nv_cache/DONE" ] && { echo "$nv_cache"; exit 0; }

JOBS=${JOBS:-$(nproc)}
HOST=x86_64-w64-mingw32
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
mkdir -p "$nv_cache"
exec 9>"$nv_cache.lock"
flock 9 # another run building the same cache: wait for it
[ -f "$nv_cache/DONE" ] && { echo "$nv_cache"; exit 0; }

work=$nv_cache/work
rm -rf "$work" "$nv_qt" "$nv_libs" "$nv_gtest"
mkdir -p "$work/src" "$work/logs" "$nv_libs"
log=$work/logs
step() { echo "build-libs: $*" >&2; }
fail() { echo "build-libs: FAILED: $* (logs in $log)" >&2; exit 1; }
run() { local name=$1; shift; "$@" >"$log/$name.log" 2>&1 || { tail -n 30 "$log/$name.log" >&2; fail "$name"; }; }

# Qt: relocatable, except in qmake's target_qt.conf: HostData (where it finds
# its win32-g++ make configuration) and HostPrefix (Debian's host Qt in /usr, given relative
# to where the kit was made).
step "Qt from $nv_qt_tarball"
tar -xf "$nv_qt_tarball" -C "$nv_cache"
sed -i -e "s|^HostData=.*|HostData=$nv_qt|" -e "s|^HostPrefix=.*|HostPrefix=/usr|" "$nv_qt/bin/target_qt.conf"
toolchain=$nv_qt/lib/cmake/Qt6/mingw64-toolchain.cmake

# libmdb first: the kit's script empties its prefix before installing.
step "libmdb (mdbtools 1.0.0)"
run mdbtools env WORK="$work/mdbtools" PREFIX="$nv_libs" VERIFY=0 JOBS="$JOBS" \
  TARBALL="$nv_mdb_tarball" bash "$nv_kit/build-mdbtools-mingw.sh"
rm -f "$nv_libs"/bin/mdb*probe*.exe

# Debian's source packages: source lists derived from the machine's own apt
# source file when there are none yet.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  step "enabling Debian source lists"
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/debsrc.sources >/dev/null
  run apt-update $SUDO apt-get update
fi
getsrc() { # getsrc PACKAGE: unpacks its Debian source, prints the folder
  (cd "$work/src" && apt-get source "$1" >"$log/$1-source.log" 2>&1) || fail "apt-get source $1"
  ls -d "$work/src/$1"-*/ | head -n 1
}

step "libsodium"
s=$(getsrc libsodium)
(cd "$s" && { [ -x configure ] || autoreconf -fi; }) >"$log/libsodium-autoreconf.log" 2>&1 || fail libsodium-autoreconf
mkdir -p "$work/libsodium"
(cd "$work/libsodium" && CC=$HOST-gcc-posix CFLAGS=-O2 "$s/configure" --host=$HOST --prefix="$nv_libs" \
  --disable-static && make -j"$JOBS" && make install) >"$log/libsodium.log" 2>&1 || fail libsodium

step "libxlsxwriter"
s=$(getsrc libxlsxwriter)
# Its Windows code (UTF-8 file names opened with the wide-character functions,
# for the workbook's zip file too) is left out under MinGW, which then opens
# them in the ANSI code page: take it in.
perl -0pi -e 's/#ifdef __MINGW32__\n#undef _WIN32\n#endif\n//g' "$s/src/packager.c" "$s/src/utility.c"
sed -i 's|^    if(MSVC)$|    if(WIN32)|' "$s/CMakeLists.txt"
grep -q __MINGW32__ "$s/src/packager.c" "$s/src/utility.c" && fail "libxlsxwriter: the MinGW branch is still there"
run libxlsxwriter-configure cmake -G Ninja -S "$s" -B "$work/libxlsxwriter" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$nv_libs"
run libxlsxwriter ninja -C "$work/libxlsxwriter" -j"$JOBS" install

step "QScintilla"
s=$(getsrc qscintilla2)
mkdir -p "$work/qscintilla"
# -early: the compiler is set before the win32-g++ make configuration checks it.
(cd "$work/qscintilla" && "$nv_qt/bin/qmake" -early CROSS_COMPILE=$HOST- \
  QMAKE_CC=$HOST-gcc-posix QMAKE_CXX=$HOST-g++-posix QMAKE_LINK=$HOST-g++-posix QMAKE_LINK_C=$HOST-gcc-posix \
  -after CONFIG+=release "$s/src/qscintilla.pro" && make -j"$JOBS") >"$log/qscintilla.log" 2>&1 || fail qscintilla
mkdir -p "$nv_libs/bin" "$nv_libs/lib" "$nv_libs/include"
find "$work/qscintilla" -name 'qscintilla2_qt6*.dll' -exec cp {} "$nv_libs/bin/" \;
find "$work/qscintilla" -name 'libqscintilla2_qt6*.a' -exec cp {} "$nv_libs/lib/" \;
cp -r "$s/src/Qsci" "$nv_libs/include/"
[ -f "$nv_libs/bin/qscintilla2_qt6.dll" ] || fail "qscintilla (no DLL)"

step "GoogleTest"
run gtest-configure cmake -G Ninja -S /usr/src/googletest -B "$work/gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$nv_gtest"
run gtest ninja -C "$work/gtest" -j"$JOBS" install

rm -rf "$work"
date -u +%FT%TZ >"$nv_cache/DONE"
step "done"
echo "$nv_cache"
