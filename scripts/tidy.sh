#!/usr/bin/env bash
# Runs clang-tidy 14 with the repository's .clang-tidy files over the program's own sources as
# the dev build compiles them (its compile_commands.json), two files at a time, and fails on any
# warning. Build first: the Qt-generated headers must exist. "bash scripts/tidy.sh core app"
# checks only those folders; TIDY_BUILD_DIR=build/asan picks another build.
set -euo pipefail
cd "$(dirname "$0")/.."
tidy=clang-tidy-14
build="${TIDY_BUILD_DIR:-build/dev}"
layers=(core results files toolkit graphics params app tools)
[ $# -gt 0 ] && layers=("$@")
root="$PWD"

command -v "$tidy" >/dev/null || { echo "$tidy is missing: bash scripts/install-deps.sh" >&2; exit 1; }
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "no $db: cmake --preset dev && cmake --build --preset dev" >&2; exit 1; }

files=()
while IFS= read -r f; do
  grep -qF "\"file\": \"$root/$f\"" "$db" && files+=("$f")
done < <(git ls-files -- "${layers[@]/%//*.cpp}")
[ ${#files[@]} -gt 0 ] || { echo "no source of ${layers[*]} in $db" >&2; exit 1; }

echo "clang-tidy: ${#files[@]} files of ${layers[*]}"
# One clang-tidy per file; its report only when it has something to say.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P 2 bash -c '
  out=$("$0" -p "$1" --quiet --warnings-as-errors="*" "$2" 2>&1) && status=0 || status=$?
  if [ $status -ne 0 ] || grep -qE "(warning|error):" <<<"$out"; then
    grep -vE "^[0-9]+ (warning|error)s? (generated|treated as errors?)\.?$" <<<"$out"
    exit 1
  fi' "$tidy" "$build" || { echo "clang-tidy found problems (above)" >&2; exit 1; }
echo "clang-tidy: no warnings"
