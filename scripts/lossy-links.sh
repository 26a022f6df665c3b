#!/usr/bin/env bash
# Measures a 20-preset backup and restore through merida-cli against merida-sim on
# 127.0.0.1, on a clean link and with every 10th and every 3rd reply dropped
# (merida-sim --drop-every); then through merida-test-proxy (tests/e2e/NoiseProxy.cpp),
# which spoils the unit's replies: clean relay, every 10th and every 3rd reply lost,
# replies split into small segments, a bogus frame start before every 10th reply, every
# 7th reply replaced by the one before it, a wrong check byte on every 5th reply. Prints
# one line per case: seconds for each run, then the proxy cases as a table. A
# measurement, not a test: nothing is asserted.
#
#   scripts/lossy-links.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build} runs=${2:-1}
bin=$(cd "$build/bin" && pwd)
tmp=$(mktemp -d)
sim_pid= proxy_pid=
proxy_bin=$(cd "$build/tests/e2e" 2>/dev/null && pwd)/merida-test-proxy
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null
    rm -rf "$tmp"
}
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

[ -x "$proxy_bin" ] || { echo "no $proxy_bin: build the merida-test-proxy target for the proxy cases"; exit 0; }

start_proxy() {  # start_proxy MODE EVERY: sets proxy_pid and proxy_port (unit at $port)
    "$proxy_bin" --to "$port" --mode "$1" --every "$2" >"$tmp/proxy.out" 2>"$tmp/proxy.err" &
    proxy_pid=$!
    for _ in $(seq 100); do grep -q '^ready' "$tmp/proxy.out" 2>/dev/null && break; sleep 0.05; done
    proxy_port=$(sed -n 's/^proxy 127\.0\.0\.1://p' "$tmp/proxy.out")
}
stop_proxy() { kill "$proxy_pid"; wait "$proxy_pid" 2>/dev/null || true; proxy_pid=; }

echo
printf '%-22s %-16s %s\n' "through the proxy" "backup (s)" "restore (s)"
for case in "clean:clean:0" "1 in 10 lost:drop:10" "1 in 3 lost:drop:3" "split:split:10" \
            "bogus start:bogus:10" "stale:stale:7" "wrong check byte:badcheck:5"; do
    IFS=: read -r label mode every <<<"$case"
    backup="" restore=""
    for _ in $(seq "$runs"); do
        start_sim --load "$tmp/full.unt"
        start_proxy "$mode" "$every"
        b=$(seconds "$bin/merida-cli" backup "$tmp/b.unt" --address "127.0.0.1:$proxy_port")
        cmp -s "$tmp/b.unt" "$tmp/full.unt" || b="$b(differs)"
        backup+=" $b"
        restore+=" $(seconds "$bin/merida-cli" restore "$tmp/full.unt" --address "127.0.0.1:$proxy_port")"
        stop_proxy
        stop_sim
    done
    printf '%-22s %-16s %s\n' "$label" "$backup" "$restore"
done
