#!/usr/bin/env bash
# The C++ sources against .clang-format, with clang-format 14 exactly (another version formats
# differently). "bash scripts/format.sh --check" lists the files that differ and fails if any
# does; "bash scripts/format.sh -i" reformats them in place. Optional folders or files after the
# mode narrow it down; by default every tracked .cpp and .h.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14

mode="${1:-}"
case "$mode" in
  --check|-i) shift ;;
  *) echo "usage: bash scripts/format.sh --check|-i [FOLDER|FILE ...]" >&2; exit 2 ;;
esac
command -v "$format" >/dev/null || { echo "$format is missing: bash scripts/install-deps.sh" >&2; exit 1; }

paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(.)
mapfile -t files < <(git ls-files -- "${paths[@]/%//}" "${paths[@]}" | grep -E '\.(cpp|h)$' | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "no .cpp or .h file in ${paths[*]}" >&2; exit 1; }

if [ "$mode" = -i ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P 2 -n 16 "$format" -i --style=file
  exit 0
fi

# One run over all the files; a file that differs gets a note per difference.
out=$("$format" --dry-run --style=file "${files[@]}" 2>&1) || { echo "$out" >&2; exit 1; }
mapfile -t differ < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "${#differ[@]} of ${#files[@]} files differ from .clang-format (bash scripts/format.sh -i)" >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files as .clang-format wants them"
