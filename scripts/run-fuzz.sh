#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (a build of their own)
# and runs each one for a bounded time on a temporary copy of its seed corpus
# (fuzz/corpus/<harness>/), so the repository is never changed. Exits non-zero
# when a harness crashes or a property breaks; the failing input is kept in
# the artifact folder printed at the end.
#
#   scripts/run-fuzz.sh [--build DIR] [--seconds N] [--jobs N] [harness ...]
#
# Defaults: build folder build-fuzzers, 8 seconds per harness, every harness.
# NORVANE_FUZZ_BUILD, NORVANE_FUZZ_SECONDS and NORVANE_JOBS do the same.
# A longer run: scripts/run-fuzz.sh --seconds 600 condition
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVANE_FUZZ_BUILD:-$here/build-fuzzers}
seconds=${NORVANE_FUZZ_SECONDS:-8}
jobs=${NORVANE_JOBS:-2}
harnesses=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) harnesses+=("$1"); shift ;;
  esac
done
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(settings notice condition connstr cp936 selectshape boundvalue accessreader odbccells)
fi

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here/fuzz" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
fi
cmake --build "$build" -j "$jobs" >/dev/null 2>&1 || cmake --build "$build" -j 1   # again, to show the error

work=$(mktemp -d "${TMPDIR:-/tmp}/norvane-fuzz.XXXXXX")
artifacts=$work/artifacts
mkdir -p "$artifacts"
keep=0
cleanup() { if [ $keep -eq 0 ]; then rm -rf "$work"; fi; }
trap cleanup EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
failed=()
for h in "${harnesses[@]}"; do
  exe=$build/fuzz_$h
  [ -x "$exe" ] || { echo "no harness $h" >&2; exit 2; }
  corpus=$work/corpus-$h
  mkdir -p "$corpus"
  cp "$here/fuzz/corpus/$h/"* "$corpus/" 2>/dev/null || true
  maxlen=4096
  if [ "$h" = accessreader ]; then
    # Whole Access files besides the patches of fuzz/corpus/accessreader.
    cp "$here/tests/fixtures/jet/"*.mdb "$corpus/"
    maxlen=$(( $(wc -c < "$here/tests/fixtures/jet/jet3-northwind.mdb") + 4096 ))
  fi
  log=$work/$h.log
  if "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len="$maxlen" -print_final_stats=1 \
       -artifact_prefix="$artifacts/$h-" "$corpus" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz_$h: ok ($runs runs in ${seconds}s)"
  else
    echo "fuzz_$h: FAILED" >&2
    grep -A25 -E 'property failed|ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error' "$log" | head -60 >&2 || tail -40 "$log" >&2
    failed+=("$h")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  keep=1
  echo "failing inputs kept in $artifacts (replay: $build/fuzz_<harness> <file>)" >&2
  exit 1
fi
