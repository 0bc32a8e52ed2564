#!/usr/bin/env bash
# deb-smoke.sh BUILD SOURCE: builds the .deb of BUILD, checks its contents
# and control data, unpacks it into a temporary root and starts the program
# (and the per-user launcher) from there on the offscreen platform.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d /tmp/norvane-deb.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# The launcher's per-user folder goes to the temporary root, never to the real home.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

[ -x "$build/app/norvane" ] || fail "the program is not built: $build/app/norvane"

# 1. Build the package into the work folder (the build folder is left alone).
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/norvane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "no norvane_*.deb built"; }

# 2. Control data: name, and the Debian packages the program needs.
[ "$(dpkg-deb -f "$deb" Package)" = norvane ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-odbc qt6-qpa-plugins tdsodbc libsodium23 libmdb3; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need: $depends"
done

# 3. Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /opt/norvane/norvane /opt/norvane/norvane-dict /opt/norvane/norvane-launch /opt/norvane/Server.INI \
         /opt/norvane/Readme.txt /opt/norvane/Dict_UFT.sqlite /opt/norvane/Dict_SMT10.sqlite \
         /usr/share/applications/norvane.desktop /usr/share/icons/hicolor/256x256/apps/norvane.png \
         /usr/share/icons/hicolor/scalable/apps/norvane.svg; do
  grep -qx "$f" "$work/contents" || fail "package lacks $f"
done
if grep -q '^/usr/share/applications/.*\.desktop$' "$work/contents" && command -v desktop-file-validate >/dev/null; then
  dpkg -x "$deb" "$work/validate"
  desktop-file-validate "$work/validate/usr/share/applications/norvane.desktop" || fail "desktop entry"
fi

# 4. Unpack into a temporary root.
root=$work/root
dpkg -x "$deb" "$root"
app=$root/opt/norvane
[ -x "$app/norvane" ] || fail "norvane not executable"
grep -q '^Exec=/opt/norvane/norvane-launch$' "$root/usr/share/applications/norvane.desktop" || fail "desktop Exec"
grep -q '^Icon=norvane$' "$root/usr/share/applications/norvane.desktop" || fail "desktop Icon"

# The settings template: code page 936, the product list and dictionaries, no password, no server.
ini=$(iconv -f CP936 -t UTF-8 "$app/Server.INI") || fail "Server.INI is not code page 936"
grep -q $'^Count=7\r$' <<<"$ini" || fail "Server.INI Count"
grep -q $'^Name1=用友通\r$' <<<"$ini" || fail "Server.INI product list"
grep -q $'^Path7=Dict_SMT10.sqlite\r$' <<<"$ini" || fail "Server.INI dictionary paths"
grep -q $'^Pwd=\r$' <<<"$ini" || fail "Server.INI must not carry a password"
grep -q $'^Server=\r$' <<<"$ini" || fail "Server.INI must not name a server"
for n in $(seq 1 7); do
  p=$(grep -o "^Path$n=[^"$'\r'"]*" <<<"$ini" | cut -d= -f2)
  [ -f "$app/$p" ] || fail "dictionary $p of Path$n is not in the package"
done

# 5. Start the program from the unpacked root: it shows the login dialog and waits.
started_and_waits() { # $1 label, then the command
  local label=$1; shift
  "$@" >"$work/$label.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  sleep 2
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$work/$label.log" >&2
    fail "$label ended at once"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
started_and_waits program "$app/norvane"

# 6. The launcher: a per-user copy of the folder, then the program from it.
started_and_waits launcher "$app/norvane-launch"
user=$XDG_DATA_HOME/norvane
for f in norvane Server.INI Readme.txt Dict_UFT.sqlite; do
  [ -f "$user/$f" ] || fail "launcher did not copy $f"
done
cmp -s "$app/norvane" "$user/norvane" || fail "launcher copy of the program differs"
# The user's settings are kept on the next start; program files follow the package.
printf 'changed' >"$user/Server.INI"
printf 'old' >"$user/norvane-dict"
started_and_waits launcher-again "$app/norvane-launch"
[ "$(cat "$user/Server.INI")" = changed ] || fail "launcher replaced the user's Server.INI"
cmp -s "$app/norvane-dict" "$user/norvane-dict" || fail "launcher did not refresh norvane-dict"

echo "OK: $(basename "$deb")"
