# A one-node Slurm cluster on this machine, for tests: Debian's munged, slurmctld and slurmd,
# configured in a temporary folder, listening on localhost only, on free ports, and stopped with
# everything they started by slurm_cluster_stop. Sourced by the tests that need it:
#
#   source tests/slurm_cluster.sh
#   slurm_cluster_start "$folder"     # exports SLURM_CONF; fails after 60 s without a node
#   trap slurm_cluster_stop EXIT
#
# The node offers this machine's cores; jobs run as the calling user, which is root in CI.

slurm_cluster_pids=()

# A TCP port on localhost that nothing listens on.
slurm_free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 20000))
        if ! (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

slurm_cluster_start() {
    local dir=$1
    mkdir -p "$dir"/{munge,state,spool,log}
    chmod 700 "$dir/munge"
    slurm_cluster_dir=$dir
    mungekey --create --keyfile="$dir/munge/munge.key" >/dev/null
    chmod 600 "$dir/munge/munge.key"
    # The socket's folder is ours alone, so munged needs no system folders.
    munged --foreground --force --key-file="$dir/munge/munge.key" \
        --socket="$dir/munge/munge.socket" --pid-file="$dir/munge/munged.pid" \
        --log-file="$dir/log/munged.log" --seed-file="$dir/munge/munged.seed" \
        >"$dir/log/munged.out" 2>&1 &
    slurm_cluster_pids+=($!)
    for _ in $(seq 1 100); do
        [[ -S "$dir/munge/munge.socket" ]] && break
        sleep 0.1
    done

    local cpus user ctld_port node_port
    cpus=$(nproc)
    user=$(id -un)
    ctld_port=$(slurm_free_port)
    node_port=$(slurm_free_port)
    cat >"$dir/slurm.conf" <<CONF
ClusterName=pulmoratest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=2
MinJobAge=600
SlurmdTimeout=60
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf
    slurmctld -D -i -f "$SLURM_CONF" >"$dir/log/slurmctld.out" 2>&1 &
    slurm_cluster_pids+=($!)
    slurmd -D -N localhost -f "$SLURM_CONF" >"$dir/log/slurmd.out" 2>&1 &
    slurm_cluster_pids+=($!)
    for _ in $(seq 1 600); do
        if [[ "$(sinfo -h -n localhost -o %t 2>/dev/null)" == idle ]]; then
            return 0
        fi
        sleep 0.1
    done
    echo "the Slurm node did not come up within 60 s:" >&2
    tail -n 20 "$dir"/log/* >&2
    return 1
}

# Stops the daemons this file started, and whatever they still run, by their process ids.
slurm_cluster_stop() {
    local pid
    # Jobs first, so that their step daemons end with them rather than outlive slurmd.
    if [[ -n "${SLURM_CONF:-}" ]] && ((${#slurm_cluster_pids[@]})); then
        scancel --user="$(id -un)" >/dev/null 2>&1 || true
        for _ in $(seq 1 100); do
            [[ -z "$(squeue -h -o %i 2>/dev/null)" ]] && break
            sleep 0.1
        done
    fi
    for ((i = ${#slurm_cluster_pids[@]} - 1; i >= 0; i--)); do
        pid=${slurm_cluster_pids[i]}
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${slurm_cluster_pids[@]}"; do
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    slurm_cluster_pids=()
}
