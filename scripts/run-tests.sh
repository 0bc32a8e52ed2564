#!/usr/bin/env bash
# Builds the test build and runs every test. Starts a throw-away PostgreSQL
# server on 127.0.0.1 for the ODBC tests and a throw-away TDS (SQL Server
# protocol) server for the tds tests, and stops both afterwards.
# NORVANE_TDS_HOST/PORT/USER/PASSWORD set from outside name the SQL Server
# the tds tests use instead (no server is started then).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVANE_TEST_BUILD:-$here/build-tests}
jobs=${NORVANE_JOBS:-$(nproc)}

cmake -S "$here" -B "$build" -G Ninja -DNORVANE_TESTS=ON -DNORVANE_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$jobs"

# PostgreSQL: initdb refuses root, so the server runs as the postgres user.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdata=$(mktemp -d /tmp/norvane-pg.XXXXXX)
pgport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
runas=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$pgdata"
  runas=(runuser -u postgres --)
fi
"${runas[@]}" "$pgbin/initdb" -D "$pgdata/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
"${runas[@]}" "$pgbin/pg_ctl" -D "$pgdata/data" -o "-h 127.0.0.1 -p $pgport -k $pgdata" -l "$pgdata/log" -w start >/dev/null
stop_pg() { "${runas[@]}" "$pgbin/pg_ctl" -D "$pgdata/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$pgdata"; }
tdsdir=""
winedir=""
stop_servers() {
  stop_pg
  if [ -n "$winedir" ]; then
    WINEPREFIX=$winedir/wine wineserver -k >/dev/null 2>&1 || true
    rm -rf "$winedir"
  fi
  if [ -n "$tdsdir" ]; then
    "$tdsdir/babelfish/tds-server" stop "$tdsdir/server" >/dev/null 2>&1 || true
    rm -rf "$tdsdir"
  fi
}
trap stop_servers EXIT
"$pgbin/../bin/createdb" -h 127.0.0.1 -p "$pgport" -U postgres norvane_test 2>/dev/null \
  || createdb -h 127.0.0.1 -p "$pgport" -U postgres norvane_test

export NORVANE_PG_HOST=127.0.0.1 NORVANE_PG_PORT=$pgport NORVANE_PG_USER=postgres NORVANE_PG_DB=norvane_test
export NORVANE_PG_DATA=$pgdata/data NORVANE_PG_BIN=$pgbin

# TDS: the Babelfish bundle kept beside the repository (../shared/tds), one
# server for the whole run. In CI the bundle is always there.
if [ -z "${NORVANE_TDS_HOST:-}" ]; then
  shared=${NORVANE_SHARED_DIR:-$here/../shared}
  bundle=$(ls "$shared"/tds/babelfish-*.tar.xz 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -n "$bundle" ]; then
    tdsdir=$(mktemp -d /tmp/norvane-tds.XXXXXX)
    chmod 755 "$tdsdir" # the server's own user reaches the programs here when started as root
    tar -xf "$bundle" -C "$tdsdir"
    tdsport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
    if ! tdsport=$("$tdsdir/babelfish/tds-server" start "$tdsdir/server" "$tdsport" 2>"$tdsdir/start.log"); then
      cat "$tdsdir/start.log" >&2
      exit 1
    fi
    export NORVANE_TDS_HOST=127.0.0.1 NORVANE_TDS_PORT=$tdsport NORVANE_TDS_USER=norvane_test
    export NORVANE_TDS_PASSWORD=Test_Passw0rd1
    # Fault tests start and stop servers of their own with the same script.
    export NORVANE_TDS_SERVER_SCRIPT=$tdsdir/babelfish/tds-server
    # Tables with a timestamp column need this switch on the bundled server.
    printf "exec sp_babelfish_configure 'babelfishpg_tsql.escape_hatch_rowversion', 'ignore', 'server'\ngo\n" \
      | tsql -H 127.0.0.1 -p "$tdsport" -U norvane_test -P Test_Passw0rd1 >"$tdsdir/configure.log" 2>&1 || true
    if ! grep -q 'return status = 0' "$tdsdir/configure.log"; then
      cat "$tdsdir/configure.log" >&2
      exit 1
    fi
  elif [ "${CI:-}" = true ]; then
    echo "run-tests: the TDS server bundle is missing ($shared/tds/babelfish-*.tar.xz)" >&2
    exit 1
  else
    echo "run-tests: no TDS server bundle in $shared/tds: the tds tests are skipped" >&2
  fi
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@") || status=$?

# The thread sanitizer cannot share a build with the address sanitizer: the
# soak and the fault tests (loads and writes on the connections' threads,
# servers stopped under them) run once more in a build of their own. Only on
# a whole run (no ctest arguments), or when NORVANE_TSAN=1 asks for it.
if [ $# -eq 0 ] || [ "${NORVANE_TSAN:-}" = 1 ]; then
  tsan=${NORVANE_TSAN_BUILD:-$here/build-tsan}
  cmake -S "$here" -B "$tsan" -G Ninja -DNORVANE_TESTS=ON -DNORVANE_WERROR=ON -DNORVANE_SANITIZE=OFF -DNORVANE_TSAN=ON \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$tsan" -j "$jobs" --target db_tests tableview_tests
  export TSAN_OPTIONS="halt_on_error=1 report_signal_unsafe=0 die_after_fork=0 suppressions=$here/tests/tsan.supp"
  export NV_SOAK_CYCLES=${NV_SOAK_CYCLES_TSAN:-80}
  run_tsan() {
    echo "thread sanitizer: $1 $2"
    (cd "$tsan" && "./app/$1" --gtest_filter="$2") || status=1
  }
  run_tsan db_tests 'PgStall.*:Postgres/*:PgFaults.*:LoadProgress*'
  run_tsan tableview_tests 'Soak.*:ViewExtras.*:ViewExtrasPg.*'
fi

# Windows: the same source cross-built with the Windows kit (../shared/win),
# its portable folder and installer (scripts/build-windows.sh), and the tests
# of that build (label windows) run under Wine in a throw-away Wine prefix,
# against the same PostgreSQL and TDS servers (Wine's odbc32 hands ODBC to the
# host's unixODBC). Only on a whole run, or when NORVANE_WINDOWS=1 asks for it
# (then with the ctest arguments). Without the kit they are reported skipped,
# by name; in CI the kit is always there.
run_windows() {
  local started=$SECONDS
  . "$here/scripts/win/common.sh"
  if ! nv_kit_present; then
    if [ "${CI:-}" = true ]; then
      echo "run-tests: the Windows kit is missing ($nv_kit)" >&2
      status=1
      return
    fi
    echo "run-tests: windows tests skipped: no Windows kit in $nv_kit" >&2
    local t
    for t in "$here"/tests/*/CMakeLists.txt; do
      t=$(basename "$(dirname "$t")")
      case $t in support | packaging | windows) continue ;; esac
      echo "run-tests: windows: ${t}_tests skipped (no Windows kit)" >&2
    done
    echo "run-tests: windows: WindowsProgram.login-table-exit skipped (no Windows kit)" >&2
    return
  fi
  local winbuild=${NORVANE_WIN_TEST_BUILD:-$here/build-win-tests}
  if ! NORVANE_WIN_BUILD=$winbuild NORVANE_WIN_TESTS=1 NORVANE_JOBS=$jobs bash "$here/scripts/build-windows.sh"; then
    status=1
    return
  fi
  winedir=$(mktemp -d /tmp/norvane-wine.XXXXXX)
  export WINEPREFIX=$winedir/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine wineboot --init >/dev/null 2>&1
  # Wine passes no QT_* variable to a program: the offscreen platform's fonts
  # come through Wine's own environment (else it draws boxes for text).
  mkdir -p "$winedir/fonts"
  ln -s /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf \
    "$winedir/fonts/"
  wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d "Z:$winedir/fonts" /f >/dev/null 2>&1
  wineserver -w
  # One Wine server and its system processes for the whole run, started apart
  # from ctest: else the first test's output stays open as long as they live.
  wineserver -p >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  (cd "$winbuild" && ctest --output-on-failure -j "$jobs" --timeout 600 -L windows "$@") || status=1
  wineserver -k >/dev/null 2>&1 || true
  echo "run-tests: the windows part took $((SECONDS - started)) s"
}
if [ $# -eq 0 ] || [ "${NORVANE_WINDOWS:-}" = 1 ]; then
  run_windows "$@"
fi
exit $status
