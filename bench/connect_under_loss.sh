#!/usr/bin/env bash
# The window's connect-and-read time against merida-sim on 127.0.0.1 with no reply lost,
# one in ten and one in three: the median of RUNS runs each (the window offscreen).
# Usage: bench/connect_under_loss.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bin="$build/bin"
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
printf '%-12s %s\n' "replies lost" "connect and read (ms, median of $runs)"
for every in 0 10 3; do
    times=()
    for _ in $(seq "$runs"); do
        args=(--tcp 127.0.0.1:0)
        [ "$every" != 0 ] && args+=(--drop-every "$every")
        log=$(mktemp)
        "$bin/merida-sim" "${args[@]}" >"$log" 2>&1 &
        sim=$!
        port=""
        for _ in $(seq 100); do
            port=$(sed -n 's/.*tcp 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -1)
            [ -n "$port" ] && break
            sleep 0.05
        done
        t=$(QT_QPA_PLATFORM=offscreen "$bin/merida-editor" --address "127.0.0.1:$port" --connect-report 2>/dev/null |
            sed -n 's/connect_and_read_ms=//p')
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
        rm -f "$log"
        times+=("${t:--1}")
    done
    label=$([ "$every" = 0 ] && echo none || echo "1 in $every")
    printf '%-12s %s   (%s)\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
done
