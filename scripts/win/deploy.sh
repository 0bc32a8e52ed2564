#!/usr/bin/env bash
# deploy.sh QTPREFIX FOLDER [DLLDIR...]
# Makes FOLDER, which holds the installed .exe files, a portable Windows
# application folder (Qt 6.4's cross build has no windeployqt): the Qt
# plug-ins a Widgets + Sql + Network program loads (platforms/, styles/,
# sqldrivers/, tls/, imageformats/, networkinformation/), Qt's Chinese
# translation (translations/qtbase_zh_CN.qm, from Debian's
# qt6-translations-l10n) and every DLL the programs and plug-ins import, found
# with objdump in the Qt prefix, the MinGW run-time and DLLDIRs. DLLs found in
# none of them are Windows' own. The copies are stripped.
set -euo pipefail
qt=$1; dest=$2; shift 2
objdump=x86_64-w64-mingw32-objdump
gccdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$@" "$gccdir" /usr/x86_64-w64-mingw32/lib)

plugins="platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll styles/qwindowsvistastyle.dll
 sqldrivers/qsqlite.dll sqldrivers/qsqlodbc.dll tls/qschannelbackend.dll tls/qcertonlybackend.dll
 imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll networkinformation/qnetworklistmanager.dll"
for p in $plugins; do
  [ -f "$qt/plugins/$p" ] || continue
  mkdir -p "$dest/$(dirname "$p")"
  cp -f "$qt/plugins/$p" "$dest/$p"
done

qm=/usr/share/qt6/translations/qtbase_zh_CN.qm
if [ ! -f "$qm" ]; then
  echo "deploy: $qm is missing (Debian package qt6-translations-l10n)" >&2
  exit 1
fi
mkdir -p "$dest/translations"
cp -f "$qm" "$dest/translations/"

declare -A seen
mapfile -t queue < <(find "$dest" -iname '*.exe' -o -iname '*.dll')
while [ ${#queue[@]} -gt 0 ]; do
  f=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for d in "${search[@]}"; do
      src=$(find "$d" -maxdepth 1 -iname "$dll" 2>/dev/null | head -n 1)
      if [ -n "$src" ]; then
        cp -f "$src" "$dest/"
        queue+=("$dest/$(basename "$src")")
        break
      fi
    done
  done
done
# Debian's MinGW libstdc++-6.dll carries its debug information, the Qt DLLs
# their symbol tables.
find "$dest" \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
