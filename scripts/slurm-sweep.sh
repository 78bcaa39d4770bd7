#!/usr/bin/env bash
# Runs a pulmora-sim sweep on a Slurm cluster: one array job with a shard of the sweep per task,
# and a job that merges the shards' CSVs once every task has ended.
#
#   bash scripts/slurm-sweep.sh submit --out grid.csv [--shards 8] [--cpus 2] [--dir DIR]
#        [--sim PATH] [--sbatch "ARGS"] [--wait] -- SWEEP OPTIONS
#   bash scripts/slurm-sweep.sh resubmit DIR [K ...] [--wait]
#   bash scripts/slurm-sweep.sh status DIR
#
# SWEEP OPTIONS are pulmora-sim's (--sweep, --sweep-file, --sample, --set, ...; not --shard,
# --jobs or --sweep-out, which the script gives). Shard K of N holds the points K, K+N, K+2N, ...
# Each task writes DIR/part-K.csv through a temporary file that it renames only when its shard
# is complete, so a part file is always a whole shard. The merge job runs after all tasks, even
# failed or cancelled ones, and writes OUT only when every point is there; otherwise its log
# (DIR/logs/merge-JOB.out) lists the missing points and `resubmit DIR` runs just the shards
# without a part file (or the shards K given), followed by a new merge. Each shard's points run
# on the CPUs that Slurm allocates to its task (--cpus, SLURM_CPUS_PER_TASK).
#
# DIR (default OUT.shards) holds the sweep's options, the parts and the logs, on a folder every
# node sees (the home or a shared scratch); the jobs start in the folder of the submission, so a
# relative --sweep-file must be there too. --sbatch passes more options to every sbatch, such as
# "--partition=short --time=1:00:00 --account=lab". --wait waits for the merge and exits with
# its status: 0 merged, 1 points missing, 2 refused.
set -euo pipefail

die() {
    echo "slurm-sweep: $*" >&2
    exit 2
}

# A value saved in DIR at submission, for the jobs, which may run anywhere.
saved() { cat "$dir/$1"; }

load_sweep() {
    [[ -f "$dir/shards" ]] || die "\"$dir\" holds no sweep submitted by this script"
    shards=$(saved shards)
    sim=$(saved sim)
    cpus=$(saved cpus)
    out=$(saved out)
    mapfile -d '' sweep <"$dir/sweep.args"
    mapfile -d '' sbatch_extra <"$dir/sbatch.args"
}

# Waits for a job to end and returns its exit status (2 if it was cancelled or killed). Asked
# every second: `sbatch --wait` asks at growing intervals of up to 10 s, long beside a merge that
# takes a second. A controller that has already forgotten the job leaves the output to tell.
wait_for_job() {
    local job=$1 record state code
    while :; do
        if record=$(scontrol -o show job "$job" 2>&1); then
            state=$(sed -nE 's/.*JobState=([A-Z_]+).*/\1/p' <<<"$record")
            case "$state" in
            COMPLETED) return 0 ;;
            FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | PREEMPTED | BOOT_FAIL | DEADLINE)
                code=$(sed -nE 's/.* ExitCode=([0-9]+):.*/\1/p' <<<"$record")
                return $((${code:-0} > 0 ? code : 2))
                ;;
            esac
        elif [[ "$record" == *"Invalid job id"* ]]; then
            [[ -f "$out" ]] && return 0
            return 1
        fi
        sleep 1
    done
}

# Submits shards (a Slurm array list such as 1-8 or 3,5) and the merge after them; prints the
# jobs' ids and, with --wait, waits for the merge and returns its status.
submit_jobs() {
    local list=$1 wait=$2 array merge
    mkdir -p "$dir/logs"
    array=$(sbatch --parsable --job-name=pulmora-sweep --array="$list" --cpus-per-task="$cpus" \
        --output="$dir/logs/shard-%a-%A.out" "${sbatch_extra[@]}" "$self" task "$dir")
    array=${array%%;*}
    echo "$array" >>"$dir/jobs"
    merge_args=(--parsable --job-name=pulmora-merge --dependency="afterany:$array"
                --cpus-per-task=1 --output="$dir/logs/merge-%j.out" "${sbatch_extra[@]}")
    merge=$(sbatch "${merge_args[@]}" "$self" merge "$dir")
    merge=${merge%%;*}
    echo "shards $list: array job $array, merge job $merge (log in $dir/logs)"
    if [[ "$wait" == 1 ]]; then wait_for_job "$merge"; fi
}

missing_shards() {
    local k list=()
    for ((k = 1; k <= shards; k++)); do
        [[ -f "$dir/part-$k.csv" ]] || list+=("$k")
    done
    (IFS=,; echo "${list[*]}")
}

# The job scripts run from Slurm's copy of this file, so the script's own path is saved.
self=$(readlink -f "${BASH_SOURCE[0]}")
command=${1:-}
shift || true
case "$command" in
submit)
    shards=8 cpus=1 out= dir= sim= wait=0 sbatch_words=
    while (($#)); do
        case "$1" in
        --shards) shards=$2; shift 2 ;;
        --cpus) cpus=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --dir) dir=$2; shift 2 ;;
        --sim) sim=$2; shift 2 ;;
        --sbatch) sbatch_words=$2; shift 2 ;;
        --wait) wait=1; shift ;;
        --) shift; break ;;
        *) die "unknown option \"$1\" (the sweep's options come after --)" ;;
        esac
    done
    [[ -n "$out" ]] || die "submit needs --out FILE"
    [[ "$shards" =~ ^[1-9][0-9]*$ ]] || die "--shards: \"$shards\" is not a number of shards"
    [[ "$cpus" =~ ^[1-9][0-9]*$ ]] || die "--cpus: \"$cpus\" is not a number of CPUs"
    (($#)) || die "no sweep options after --"
    for a in "$@"; do
        case "$a" in --shard | --jobs | --sweep-out | --merge) die "$a is given by the script" ;; esac
    done
    if [[ -z "$sim" ]]; then
        sim=$(dirname "$self")/../build/release/tools/pulmora-sim
        [[ -x "$sim" ]] || sim=$(command -v pulmora-sim || true)
    fi
    [[ -n "$sim" && -x "$sim" ]] || die "no pulmora-sim: build it (cmake --preset release) or give --sim"
    out=$(readlink -f "$out")
    dir=$(readlink -f "${dir:-$out.shards}")
    sim=$(readlink -f "$sim")
    # A bad sweep is refused here, before anything is queued: the last of 100,000 shards is
    # planned like any other but holds no point of a smaller sweep, so nothing is run.
    if ! check=$("$sim" "$@" --shard 100000/100000 --jobs 1 2>&1 >/dev/null); then
        die "the sweep is refused: ${check#pulmora-sim: }"
    fi
    mkdir -p "$dir"
    [[ ! -e "$dir/shards" ]] || die "\"$dir\" already holds a sweep: resubmit it, or give another --dir"
    printf '%s\0' "$@" >"$dir/sweep.args"
    read -r -a sbatch_extra <<<"$sbatch_words"
    : >"$dir/sbatch.args"
    ((${#sbatch_extra[@]} == 0)) || printf '%s\0' "${sbatch_extra[@]}" >"$dir/sbatch.args"
    echo "$sim" >"$dir/sim"
    echo "$cpus" >"$dir/cpus"
    echo "$out" >"$dir/out"
    echo "$shards" >"$dir/shards"
    submit_jobs "1-$shards" "$wait"
    ;;
resubmit)
    dir=$(readlink -f "${1:?resubmit needs the folder of the sweep}")
    shift
    wait=0 list=()
    for a in "$@"; do
        if [[ "$a" == --wait ]]; then wait=1; else list+=("$a"); fi
    done
    load_sweep
    if ((${#list[@]})); then
        for k in "${list[@]}"; do
            [[ "$k" =~ ^[0-9]+$ ]] && ((k >= 1 && k <= shards)) || die "no shard \"$k\" of $shards"
        done
        shard_list=$(IFS=,; echo "${list[*]}")
    else
        shard_list=$(missing_shards)
    fi
    if [[ -z "$shard_list" ]]; then
        echo "every shard has its part; merging again"
        merge_args=(--parsable --job-name=pulmora-merge --cpus-per-task=1
                    --output="$dir/logs/merge-%j.out" "${sbatch_extra[@]}")
        merge=$(sbatch "${merge_args[@]}" "$self" merge "$dir")
        merge=${merge%%;*}
        echo "merge job $merge (log in $dir/logs)"
        if [[ "$wait" == 1 ]]; then wait_for_job "$merge"; fi
    else
        submit_jobs "$shard_list" "$wait"
    fi
    ;;
status)
    dir=$(readlink -f "${1:?status needs the folder of the sweep}")
    load_sweep
    missing=$(missing_shards)
    echo "$shards shards, missing: ${missing:-none}; output: $out$([[ -f "$out" ]] || echo ' (not yet written)')"
    ;;
task)
    # One shard, run by a task of the array job.
    dir=$1
    load_sweep
    k=${SLURM_ARRAY_TASK_ID:?a task of the array job}
    temporary="$dir/.part-$k.${SLURM_JOB_ID:-$$}.tmp"
    jobs=${SLURM_CPUS_PER_TASK:-1}
    echo "shard $k/$shards on $jobs CPU$( ((jobs == 1)) || echo s) of $(hostname)"
    status=0
    "$sim" "${sweep[@]}" --shard "$k/$shards" --jobs "$jobs" \
        --sweep-out "$temporary" || status=$?
    if ((status == 0)); then
        mv -f "$temporary" "$dir/part-$k.csv"
    else
        rm -f "$temporary" "$temporary.part"
    fi
    exit "$status"
    ;;
merge)
    dir=$1
    load_sweep
    parts=("$dir"/part-*.csv)
    [[ -e "${parts[0]}" ]] || { echo "slurm-sweep: no shard has finished" >&2; exit 1; }
    status=0
    "$sim" --merge "$out" "${parts[@]}" || status=$?
    if ((status == 0)); then
        # What tasks killed while writing left behind; every shard is in the output now.
        rm -f "$dir"/.part-*
        echo "merged ${#parts[@]} parts into $out"
    elif ((status == 1)); then
        echo "slurm-sweep: run the missing shards again: bash scripts/slurm-sweep.sh resubmit $dir" >&2
    fi
    exit "$status"
    ;;
*)
    sed -n '2,/^set -euo/{/^#/p}' "$self" | sed 's/^# \{0,1\}//'
    [[ "$command" == -h || "$command" == --help ]] || exit 2
    ;;
esac
