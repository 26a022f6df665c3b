#!/usr/bin/env bash
# Measures a 20-preset backup and restore through merida-cli against merida-sim on
# 127.0.0.1, on a clean link and with every 10th and every 3rd reply dropped
# (merida-sim --drop-every). Prints one line per case: seconds for each run. A
# measurement, not a test: nothing is asserted.
#
#   scripts/lossy-links.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build} runs=${2:-1}
bin=$(cd "$build/bin" && pwd)
tmp=$(mktemp -d)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT

start_sim() {  # start_sim ARGS...: sets sim_pid and port
    "$bin/merida-sim" --tcp 127.0.0.1:0 "$@" >"$tmp/sim.out" 2>"$tmp/sim.err" &
    sim_pid=$!
    for _ in $(seq 100); do grep -q '^ready' "$tmp/sim.out" 2>/dev/null && break; sleep 0.05; done
    port=$(sed -n 's/^tcp 127\.0\.0\.1://p' "$tmp/sim.out")
}
stop_sim() { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=; }

# A unit file with 20 stored presets, made by storing them on a clean virtual unit.
start_sim --save "$tmp/full.unt"
for n in $(seq 20); do "$bin/merida-cli" store "$n" "Preset $n" --address "127.0.0.1:$port" >/dev/null; done
stop_sim

seconds() {  # seconds COMMAND...: wall time of the command, or FAIL
    local t0 t1
    t0=$(date +%s.%N)
    if "$@" >/dev/null 2>"$tmp/cli.err"; then
        t1=$(date +%s.%N)
        awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }'
    else
        printf 'FAIL(%s)' "$(tail -1 "$tmp/cli.err")"
    fi
}

for drop in 0 10 3; do
    args=(--load "$tmp/full.unt")
    label="clean"
    [ "$drop" -gt 0 ] && { args+=(--drop-every "$drop"); label="1 in $drop lost"; }
    backup="" restore=""
    for _ in $(seq "$runs"); do
        start_sim "${args[@]}"
        backup+=" $(seconds "$bin/merida-cli" backup "$tmp/b.unt" --address "127.0.0.1:$port")"
        restore+=" $(seconds "$bin/merida-cli" restore "$tmp/full.unt" --address "127.0.0.1:$port")"
        stop_sim
    done
    printf '%-14s backup:%s s   restore:%s s\n' "$label" "$backup" "$restore"
done
