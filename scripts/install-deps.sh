#!/usr/bin/env bash
# Installs every Debian package Norvane needs to build, run and test.
# Idempotent and quiet; run as root (or through sudo) on Debian 12.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6sql6-sqlite libqt6sql6-odbc libqt6opengl6-dev
  libgl-dev libglx-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  unixodbc unixodbc-dev tdsodbc freetds-bin odbc-postgresql
  postgresql postgresql-client
  sqlite3 libsqlite3-dev
  libmdb3 libmdbsql3 mdbtools mdbtools-dev
  libsodium-dev
  libxlsxwriter-dev xlsx2csv
  libqscintilla2-qt6-dev
  qt6-translations-l10n
  python3 python3-xlib lintian
  xvfb xauth imagemagick fonts-noto-cjk x11-utils
  curl ca-certificates
  # The Windows build (scripts/build-windows.sh): MinGW-w64, Wine for its tests, NSIS for the
  # installer, the tools that build mdbtools and libsodium.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev wine64 wine nsis
  autoconf automake libtool autoconf-archive gettext bison flex patch dpkg-dev
  # The TDS test server bundle (../shared/tds): xz to unpack it, then its RUNTIME-DEPS.
  xz-utils libc6 libgcc-s1 libstdc++6 libicu72 libxml2 liblzma5 zlib1g libssl3 libossp-uuid16 libreadline8 libtinfo6
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
