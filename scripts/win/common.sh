# Sourced by the Windows build scripts: where the kit and the library cache are.
#
#   NORVANE_SHARED_DIR   folder holding win/ (the Windows kit); default <repo>/../shared
#   NORVANE_WIN_CACHE    where the cross-built libraries are kept between runs;
#                        default /var/cache/norvane-win (or ~/.cache/norvane-win
#                        when that cannot be written)
# After sourcing: nv_kit (the kit folder), nv_cache (this kit's and these
# scripts' cache folder), nv_qt, nv_libs, nv_gtest inside it.
nv_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
nv_kit=${NORVANE_SHARED_DIR:-$nv_repo/../shared}/win
nv_kit=$(cd "$nv_kit" 2>/dev/null && pwd || echo "$nv_kit")
nv_qt_tarball=$nv_kit/qt-6.4.2-mingw64.tar.xz
nv_mdb_tarball=$nv_kit/mdbtools-1.0.0.tar.xz

# nv_kit_present: the kit's Qt and mdbtools are there.
nv_kit_present() { [ -f "$nv_qt_tarball" ] && [ -f "$nv_mdb_tarball" ] && [ -f "$nv_kit/build-mdbtools-mingw.sh" ]; }

nv_cache_root() {
  local root=${NORVANE_WIN_CACHE:-/var/cache/norvane-win}
  if [ -z "${NORVANE_WIN_CACHE:-}" ] && ! { mkdir -p "$root" 2>/dev/null && [ -w "$root" ]; }; then
    root=${XDG_CACHE_HOME:-$HOME/.cache}/norvane-win
  fi
  echo "$root"
}

if nv_kit_present; then
  # One folder per kit and build script: a new kit or a changed script builds afresh.
  nv_hash=$(cat "$nv_qt_tarball" "$nv_mdb_tarball" "$nv_kit/build-mdbtools-mingw.sh" \
    "$nv_repo/scripts/win/build-libs.sh" | sha256sum | cut -c1-16)
  nv_cache=$(nv_cache_root)/$nv_hash
  nv_qt=$nv_cache/qt-6.4.2-mingw64
  nv_libs=$nv_cache/libs
  nv_gtest=$nv_cache/gtest
fi

# nv_configure BUILD_DIR [CMAKE_ARGS...]: configures a cross build against the cache.
nv_configure() {
  local dir=$1; shift
  local roots="$nv_libs;$nv_gtest;$nv_qt"
  PKG_CONFIG_LIBDIR=$nv_libs/lib/pkgconfig cmake -G Ninja -S "$nv_repo" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$nv_qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DMINGW_EXTRA_ROOTS="$roots" -DCMAKE_PREFIX_PATH="$roots" -DNORVANE_SANITIZE=OFF "$@"
}
