#!/usr/bin/env bash
# deb-smoke.sh BUILD SOURCE: builds the .deb of BUILD, checks its contents,
# control data and lintian's verdict, unpacks it into a temporary root and
# starts the program (and the per-user launcher) from there on the offscreen
# platform.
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
         /usr/share/icons/hicolor/scalable/apps/norvane.svg \
         /usr/share/doc/norvane/copyright /usr/share/doc/norvane/changelog.gz; do
  grep -qx "$f" "$work/contents" || fail "package lacks $f"
done
# lintian: nothing but the notices about /opt, where the package puts its
# application folder (and, in a sanitizer build, the unstripped programs).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
allowed=dir-or-file-in-opt
if grep -q '^NORVANE_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  allowed=$allowed,unstripped-binary-or-object
fi
tags=$(lintian --suppress-tags "$allowed" "$deb" 2>&1 | grep -E '^[A-Z]: ' || true)
[ -z "$tags" ] || fail "lintian: $tags"

if grep -q '^/usr/share/applications/.*\.desktop$' "$work/contents" && command -v desktop-file-validate >/dev/null; then
  dpkg -x "$deb" "$work/validate"
  desktop-file-validate "$work/validate/usr/share/applications/norvane.desktop" || fail "desktop entry"
fi

# 4. Unpack into a temporary root.
root=$work/root
dpkg -x "$deb" "$root"
app=$root/opt/norvane
[ -x "$app/norvane" ] || fail "norvane not executable"
(cd "$app" && find . | sort) >"$work/installed.before"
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

# A folder that is not there: a message and exit code 2, and nothing is made.
set +e
"$app/norvane" --app-dir "$work/missing" >"$work/missing.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] || { cat "$work/missing.log" >&2; fail "--app-dir of a missing folder ended with $rc"; }
grep -q -- "$work/missing" "$work/missing.log" || fail "no message names the missing folder"
[ ! -e "$work/missing" ] || fail "the missing folder was made"

# 6. The launcher: the user's folder, seeded from the package, and the
# installed program run on it.
user=$XDG_DATA_HOME/norvane
# An earlier launcher left a copy of the program there.
mkdir -p "$user"
printf 'old program' >"$user/norvane"
"$app/norvane-launch" >"$work/launcher.log" 2>&1 &
pid=$!
pids+=("$pid")
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/launcher.log" >&2; fail "launcher ended at once"; }
[ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$app/norvane")" ] \
  || fail "launcher runs $(readlink -f "/proc/$pid/exe"), not the installed program"
tr '\0' '\n' <"/proc/$pid/cmdline" >"$work/cmdline"
grep -qx -- --app-dir "$work/cmdline" && grep -qx -- "$user" "$work/cmdline" \
  || fail "launcher did not pass the user's folder: $(tr '\n' ' ' <"$work/cmdline")"
kill "$pid"
wait "$pid" 2>/dev/null || true
for f in Server.INI Readme.txt Dict_UFT.sqlite Dict_SMT10.sqlite; do
  cmp -s "$app/$f" "$user/$f" || fail "launcher did not seed $f"
done
for f in norvane norvane-dict; do
  [ ! -e "$user/$f" ] || fail "the user's folder holds a copy of $f"
done
# The user's settings are kept on the next start.
printf 'changed' >"$user/Server.INI"
started_and_waits launcher-again "$app/norvane-launch"
[ "$(cat "$user/Server.INI")" = changed ] || fail "launcher replaced the user's Server.INI"
# Nothing was written into the installed folder.
(cd "$app" && find . | sort) >"$work/installed.after"
cmp -s "$work/installed.before" "$work/installed.after" \
  || fail "the installed folder changed: $(diff "$work/installed.before" "$work/installed.after" | tr '\n' ' ')"

echo "OK: $(basename "$deb")"
