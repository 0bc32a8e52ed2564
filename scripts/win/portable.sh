#!/usr/bin/env bash
# portable.sh BUILD FOLDER QTPREFIX [DLLDIR...]
# Lays out the portable application folder of the Windows build BUILD in
# FOLDER (emptied first): the installed programs and files (cmake --install;
# the demo generator runs under Wine, so WINEPREFIX should name a prefix),
# then the DLLs, plug-ins and translations beside them (deploy.sh).
set -euo pipefail
build=$1; dest=$2; qt=$3; shift 3
rm -rf "$dest"
cmake --install "$build" --prefix "$dest" --component app >/dev/null
bash "$(dirname "$0")/deploy.sh" "$qt" "$dest" "$@"
