#!/usr/bin/env bash
# Fails when a tracked C++ file is not laid out as .clang-format says; `make format` lays them out.
# Layouts differ between clang-format versions: the reference is the one scripts/deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing; scripts/deps.sh installs it" >&2
  exit 2
fi
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if clang-format --dry-run -Werror "${files[@]}" 2>"$log"; then
  echo "format: all ${#files[@]} files match .clang-format ($(clang-format --version))"
  exit 0
fi
# One line per file, not one per differing place; anything else clang-format said is shown whole.
violation='^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*'
offending=$(sed -n "s/$violation/\\1/p" "$log" | sort -u)
if [ -z "$offending" ]; then
  cat "$log" >&2
else
  echo "$offending" | while read -r f; do
    echo "not formatted: $f ($(grep -c "^$f:" "$log") places)"
  done >&2
  echo "format: $(echo "$offending" | wc -l) of ${#files[@]} files differ from .clang-format" \
       "($(clang-format --version)); run make format" >&2
fi
exit 1
