#!/usr/bin/env bash
# Builds the test build and runs every test. Starts a throw-away PostgreSQL
# server on 127.0.0.1 for the ODBC tests and stops it afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVANE_TEST_BUILD:-$here/build-tests}
jobs=${NORVANE_JOBS:-$(nproc)}

cmake -S "$here" -B "$build" -G Ninja -DNORVANE_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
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
trap stop_pg EXIT
"$pgbin/../bin/createdb" -h 127.0.0.1 -p "$pgport" -U postgres norvane_test 2>/dev/null \
  || createdb -h 127.0.0.1 -p "$pgport" -U postgres norvane_test

export NORVANE_PG_HOST=127.0.0.1 NORVANE_PG_PORT=$pgport NORVANE_PG_USER=postgres NORVANE_PG_DB=norvane_test
export NORVANE_PG_DATA=$pgdata/data NORVANE_PG_BIN=$pgbin
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"
