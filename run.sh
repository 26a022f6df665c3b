#!/usr/bin/env bash
# Builds everything, starts a virtual unit (merida-sim) on 127.0.0.1 in the background and
# the editor, which finds it, reads it and shows the Gain page. Closing the editor stops the
# simulator. Extra arguments go to the editor (see merida-editor --help).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/build.sh
bin="${BUILD_DIR:-build}/bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found; run it on a desktop, or under xvfb-run" >&2
  exit 1
fi

out=$(mktemp)
"$bin/merida-sim" --tcp 127.0.0.1:0 >"$out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$out"' EXIT

# The simulator prints "tcp 127.0.0.1:PORT" and then "ready".
for _ in $(seq 100); do
  grep -q '^ready' "$out" && break
  kill -0 "$sim" 2>/dev/null || { echo "run.sh: merida-sim did not start" >&2; exit 1; }
  sleep 0.05
done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
[ -n "$port" ] || { echo "run.sh: merida-sim gave no port" >&2; exit 1; }
echo "merida-sim on 127.0.0.1:$port" >&2

"$bin/merida-editor" --address "127.0.0.1:$port" "$@"
