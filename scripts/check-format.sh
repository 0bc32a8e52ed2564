#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out by the project's
# .clang-format (Debian 12's clang-format 14). Prints the files that differ;
# --fix rewrites them instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
fmt=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}
fix=0
[ "${1:-}" = --fix ] && fix=1
differ=0
while IFS= read -r f; do
  if [ $fix = 1 ]; then
    "$fmt" -i "$f"
  elif ! "$fmt" "$f" | cmp -s - "$f"; then
    echo "not formatted: $f (scripts/check-format.sh --fix)"
    differ=1
  fi
done < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find app bench fuzz src tests tools -name '*.cpp' -o -name '*.h')
exit $differ
