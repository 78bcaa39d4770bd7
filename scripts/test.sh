#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the tested configuration (warnings are
# errors) and runs every test, then clang-tidy over the model, the files, the drawing and the
# tools; then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer (and
# LeakSanitizer), every fuzz corpus replayed, and a bounded run of every fuzz target.
#
#   bash scripts/test.sh          everything, as CI runs it
#   bash scripts/test.sh slurm    only the sweep on a one-node Slurm cluster started by the test
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [[ "${1:-}" == slurm ]]; then
    cmake --preset dev
    cmake --build --preset dev --target pulmora-sim
    exec ctest --preset dev -L slurm --output-on-failure
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
bash scripts/format.sh --check
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j2
# The window's layers (app, toolkit, params) pass too, but take longer than the rest together.
bash scripts/tidy.sh core results files graphics tools
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j2
bash scripts/fuzz.sh
