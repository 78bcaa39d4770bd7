#!/usr/bin/env bash
# Measures a sweep's throughput with the release build: the 64-point grid of
# scripts/sweep-speedup.sh in one process on two workers, then through scripts/slurm-sweep.sh on
# a one-node Slurm cluster started here (8 shards, one CPU per task), from submission to the
# merged CSV; checks that both CSVs are the same and prints points per second.
#
#   bash scripts/slurm-throughput.sh [REPEATS]       (default 2)
#   BUILD=build/other bash scripts/slurm-throughput.sh
#
# Other work on the machine distorts the figures: run it when `uptime` shows a low load.
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-2}
build=${BUILD:-build/release}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target pulmora-sim -j2 >/dev/null
sim=$(readlink -f "$build/tools/pulmora-sim")
work=$(mktemp -d "${TMPDIR:-/tmp}/pulmora-throughput.XXXXXX")
source tests/slurm_cluster.sh
trap 'slurm_cluster_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

grid=(--sweep 0,4,100:800:8:log --sweep 0,5,100:250:8)
echo "machine: $(nproc) cores, load average$(uptime | sed 's/.*load average//')"
echo "sweep: ${grid[*]} (64 points)"
slurm_cluster_start "$work/cluster"

rate() { echo "scale=2; 64 / $1" | bc; }
for ((r = 1; r <= repeats; r++)); do
    start=$(date +%s.%N)
    "$sim" "${grid[@]}" --jobs 2 --sweep-out "$work/one.csv" 2>/dev/null
    one=$(echo "$(date +%s.%N) - $start" | bc)
    start=$(date +%s.%N)
    bash scripts/slurm-sweep.sh submit --out "$work/cluster-$r.csv" --dir "$work/sweep-$r" \
        --shards 8 --cpus 1 --sim "$sim" -- "${grid[@]}" >/dev/null
    # Watched here rather than with --wait, whose polling (Slurm's own, every 2 ... 10 s) would
    # add up to 10 s to the figure.
    while [[ ! -e "$work/cluster-$r.csv" ]]; do
        [[ -n "$(squeue -h -o %i 2>/dev/null)" ]] || ! squeue >/dev/null 2>&1 ||
            { echo "the jobs ended without a merged CSV"; exit 1; }
        sleep 0.05
    done
    cluster=$(echo "$(date +%s.%N) - $start" | bc)
    cmp -s "$work/one.csv" "$work/cluster-$r.csv" || { echo "the CSVs differ"; exit 1; }
    printf 'run %d: one process, 2 workers: %.1f s (%s points/s); cluster, 8 shards: %.1f s (%s points/s)\n' \
        "$r" "$one" "$(rate "$one")" "$cluster" "$(rate "$cluster")"
done
echo "same CSV from the cluster as from one process"
