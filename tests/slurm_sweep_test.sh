#!/usr/bin/env bash
# A sweep through scripts/slurm-sweep.sh on a real one-node Slurm cluster started here: 64
# points in 8 shards, one shard's task cancelled while it runs, the merge reporting its points
# missing, the shard resubmitted alone, and the merged CSV equal to the one-process sweep's,
# byte for byte. Every daemon started is stopped on the way out, whatever happens.
#
#   bash tests/slurm_sweep_test.sh PULMORA_SIM
set -euo pipefail
sim=$(readlink -f "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
script="$root/scripts/slurm-sweep.sh"
for tool in munged mungekey slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    command -v "$tool" >/dev/null || {
        echo "no $tool: install Slurm with bash scripts/install-deps.sh slurm" >&2
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pulmora-slurm.XXXXXX")
source "$root/tests/slurm_cluster.sh"
cleanup() {
    local status=$?
    slurm_cluster_stop
    if ((status != 0)); then
        echo "--- logs" >&2
        tail -n 15 "$work"/cluster/log/slurm*.log "$work"/sweep/logs/* >&2 2>/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
started=$SECONDS

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Cheap cells (middle and peripheral resistance, 100 ... 400 %) keep the test short.
sweep=(--set 1,7,90 --sweep 0,2,100:400:8:log --sweep 0,4,100:400:8:log)
"$sim" "${sweep[@]}" --jobs 2 --sweep-out "$work/whole.csv" 2>/dev/null
one_process=$((SECONDS - started))

# A bad sweep is refused before anything is queued (no cluster is needed to see it).
if refused=$(bash "$script" submit --out "$work/bad.csv" --sim "$sim" -- --sweep 0,9,1:2:2 2>&1); then
    fail "a bad sweep was submitted"
fi
[[ "$refused" == *'the sweep is refused: --sweep: column "9" is not one of 0 ... 7' ]] ||
    fail "refusal: $refused"
[[ ! -e "$work/bad.csv.shards" ]] || fail "a refused sweep left a folder"

slurm_cluster_start "$work/cluster"
cluster_up=$SECONDS
submitted=$(bash "$script" submit --out "$work/grid.csv" --dir "$work/sweep" --shards 8 --cpus 1 \
    --sim "$sim" -- "${sweep[@]}")
echo "$submitted"
array=$(sed -E 's/.*array job ([0-9]+).*/\1/' <<<"$submitted")

# Cancel one shard's task while it runs. Should the chosen task end between the look and the
# cancel, another is chosen, so the test does not depend on the machine's speed.
killed=
for _ in $(seq 1 600); do
    running=$(squeue -h -r -j "$array" -t RUNNING -o %K 2>/dev/null | head -n 1)
    if [[ -n "$running" ]]; then
        scancel "${array}_${running}"
        for _ in $(seq 1 100); do
            state=$(scontrol -o show job "${array}_${running}" | sed -E 's/.*JobState=([A-Z_]+).*/\1/')
            [[ "$state" == RUNNING || "$state" == COMPLETING ]] || break
            sleep 0.1
        done
        if [[ "$state" == CANCELLED ]]; then
            killed=$running
            break
        fi
    fi
    sleep 0.1
done
[[ -n "$killed" ]] || fail "no task of array job $array could be cancelled while running"
echo "cancelled shard $killed/8 while it ran"

# The merge runs after every task and reports the cancelled shard's points. A busy controller
# may not answer at once; that is not an empty queue.
queue_empty() {
    local queue
    queue=$(squeue -h -o %i 2>/dev/null) || return 1
    [[ -z "$queue" ]]
}
for _ in $(seq 1 1200); do
    queue_empty && break
    sleep 0.1
done
queue_empty || fail "the jobs did not end within 120 s"
[[ ! -e "$work/grid.csv" ]] || fail "a merge without shard $killed wrote the output"
[[ ! -e "$work/sweep/part-$killed.csv" ]] || fail "the cancelled shard left a part"
expected_missing=$(seq "$killed" 8 64 | paste -sd, | sed 's/,/, /g')
grep -q "8 of 64 points missing: $expected_missing (nothing of shard $killed of 8)" \
    "$work"/sweep/logs/merge-*.out || fail "the merge did not list the missing points: $(cat "$work"/sweep/logs/merge-*.out)"
status=$(bash "$script" status "$work/sweep")
[[ "$status" == "8 shards, missing: $killed; "* ]] || fail "status: $status"
first_round=$SECONDS

# The cancelled shard alone, then the merge.
bash "$script" resubmit "$work/sweep" --wait || fail "the resubmitted shard or its merge failed"
cmp "$work/whole.csv" "$work/grid.csv" || fail "the cluster's CSV differs from the one-process sweep"
[[ $(wc -l <"$work/grid.csv") == 65 ]] || fail "expected 64 rows and a header"
shard_logs=("$work"/sweep/logs/shard-*.out)
((${#shard_logs[@]} == 9)) || fail "expected 9 shard logs: ${shard_logs[*]}"
# The cancelled task may have been stopped before it said anything.
rm "$work/sweep/logs/shard-$killed-$array.out"
shard_logs=("$work"/sweep/logs/shard-*.out)
other_cpus=$(grep -L "^shard [1-8]/8 on 1 CPU of " "${shard_logs[@]}" || true)
[[ -z "$other_cpus" ]] || fail "not every shard ran on the one CPU its task was given: $other_cpus"
leftovers=$(find "$work/sweep" -name '.part-*')
[[ -z "$leftovers" ]] || fail "temporary parts left behind: $leftovers"
resubmitted=$SECONDS

# With every part there, a resubmission only merges again.
rm "$work/grid.csv"
again=$(bash "$script" resubmit "$work/sweep") || fail "merging again failed: $again"
[[ "$again" == "every shard has its part; merging again"$'\n'"merge job "[0-9]* ]] ||
    fail "resubmitted: $again"
for _ in $(seq 1 600); do
    queue_empty && break
    sleep 0.1
done
cmp "$work/whole.csv" "$work/grid.csv" || fail "merging again gave another CSV"

echo "slurm sweep: one process ${one_process} s, cluster up in $((cluster_up - one_process - started)) s," \
    "8 shards with one cancelled $((first_round - cluster_up)) s, resubmitted shard and merge" \
    "$((resubmitted - first_round)) s, merged again $((SECONDS - resubmitted)) s," \
    "total $((SECONDS - started)) s"
