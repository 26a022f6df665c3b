#!/usr/bin/env bash
# Regenerates the editor screenshots in docs/ under Xvfb, against merida-sim on
# 127.0.0.1 (the connect dialog against a closed local port, so that it stays searching).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xvfb-run >/dev/null || apt-get install -y -qq xvfb >/dev/null
bin="${BUILD_DIR:-build}/bin"
shot() {  # shot FILE [editor options...]
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/merida-editor" --screenshot "$@" 2>&1 | grep -v XDG_RUNTIME || true
}

out=$(mktemp)
"$bin/merida-sim" --tcp 127.0.0.1:0 >"$out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do grep -q '^ready' "$out" && break; sleep 0.05; done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")

# EQ settings worth looking at (docs/eq-demo.json: a vocal and a guitar input, a two-way
# crossover on the outputs) and the unit's test tone on every input, so that the meters move.
"$bin/merida-cli" convert docs/eq-demo.json "$out.prs" >/dev/null
"$bin/merida-cli" push "$out.prs" --address "127.0.0.1:$port" >/dev/null
rm -f "$out.prs"
"$bin/merida-cli" tone pink --address "127.0.0.1:$port" >/dev/null
shot docs/editor-gain.png --address "127.0.0.1:$port" --screenshot-delay 2500
shot docs/editor-gain-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --language chinese
# A laptop's 1280 x 640 client area: the window opens no larger and keeps everything in view.
xvfb-run -a -s "-screen 0 1280x640x24" "$bin/merida-editor" --screenshot docs/editor-gain-1280x640.png \
  --address "127.0.0.1:$port" --screenshot-delay 2500 2>&1 | grep -v XDG_RUNTIME || true
shot docs/editor-geq.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 18
shot docs/editor-geq-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 18 --language chinese
shot docs/editor-delay.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 13
shot docs/editor-delay-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 13 --language chinese
shot docs/editor-block-diagram.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 15
shot docs/editor-block-diagram-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 15 --language chinese
for d in store recall storename factory link copy lock unlock testtone channelname namelist; do
  shot "docs/dialog-$d.png" --address "127.0.0.1:$port" --screenshot-of "dialog:$d" --screenshot-delay 2500
done
# The filter import confirmation over Out3, with a sample file built into the editor.
shot docs/dialog-importfilters.png --address "127.0.0.1:$port" --screenshot-of dialog:importfilters --screenshot-delay 2500
shot docs/dialog-importfilters-zh.png --address "127.0.0.1:$port" --screenshot-of dialog:importfilters --screenshot-delay 2500 --language chinese
for d in store storename lock unlock; do
  shot "docs/dialog-$d-zh.png" --address "127.0.0.1:$port" --screenshot-of "dialog:$d" --screenshot-delay 2500 --language chinese
done
# The dynamics pages with lamps lit: the demo preset played to the unit and its sine on.
"$bin/merida-cli" convert docs/dynamics-demo.json "$out.prs" >/dev/null
"$bin/merida-cli" push "$out.prs" --address "127.0.0.1:$port" >/dev/null
"$bin/merida-cli" tone sine 1000 --address "127.0.0.1:$port" >/dev/null
rm -f "$out.prs"
for lang in english chinese; do
  suffix=$([ "$lang" = chinese ] && echo -zh || true)
  shot "docs/editor-gate$suffix.png" --address "127.0.0.1:$port" --screenshot-delay 2500 --page 16 --language "$lang"
  shot "docs/editor-comp$suffix.png" --address "127.0.0.1:$port" --screenshot-delay 2500 --page 12 --language "$lang"
  shot "docs/editor-limit$suffix.png" --address "127.0.0.1:$port" --screenshot-delay 2500 --page 17 --language "$lang"
done
for lang in english chinese; do
  suffix=$([ "$lang" = chinese ] && echo -zh || true)
  shot "docs/editor-undo$suffix.png" --address "127.0.0.1:$port" --screenshot-of editmenu --screenshot-delay 2500 --language "$lang"
done
# An output page with bands, crossovers and a selected band: the EQ demo preset again.
"$bin/merida-cli" convert docs/eq-demo.json "$out.prs" >/dev/null
"$bin/merida-cli" push "$out.prs" --address "127.0.0.1:$port" >/dev/null
rm -f "$out.prs"
shot docs/editor-eq.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 4 --select-band 4
shot docs/editor-eq-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 4 --select-band 4 --language chinese
shot docs/editor-input.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 0 --select-band 2
shot docs/editor-input-zh.png --address "127.0.0.1:$port" --screenshot-delay 2500 --page 0 --select-band 2 --language chinese
# A published measurement on Out1, its predicted result and nine bands fitted to it; the fit
# dialog with a result not yet applied.
meas=tests/measure/data/kef-r3-in-room.txt
# The dialogs first: the window's shot applies its fit to the unit.
shot docs/dialog-fit.png --address "127.0.0.1:$port" --screenshot-delay 3000 --page 4 --measurement "$meas" --screenshot-of dialog:fit
shot docs/dialog-fit-zh.png --address "127.0.0.1:$port" --screenshot-delay 3000 --page 4 --measurement "$meas" --screenshot-of dialog:fit --language chinese
shot docs/editor-measure-fit.png --address "127.0.0.1:$port" --screenshot-delay 3000 --page 4 --measurement "$meas" --fit --select-band 3
# What the window protects the user from: memories in use and empty ones, the link
# dialog's list, the test tone in the preset bar, a lost link, a comparison.
"$bin/merida-cli" store 2 Lobby --address "127.0.0.1:$port" >/dev/null
"$bin/merida-cli" store 5 Stage --address "127.0.0.1:$port" >/dev/null
shot docs/trust-recall.png --address "127.0.0.1:$port" --screenshot-of dialog:recall --screenshot-delay 2500
shot docs/trust-link.png --address "127.0.0.1:$port" --screenshot-of dialog:link --screenshot-delay 2500
shot docs/trust-compare.png --address "127.0.0.1:$port" --screenshot-of dialog:differences --screenshot-delay 6000
shot docs/trust-compare-zh.png --address "127.0.0.1:$port" --screenshot-of dialog:differences --screenshot-delay 6000 --language chinese
"$bin/merida-cli" tone sine 1000 --address "127.0.0.1:$port" >/dev/null
shot docs/trust-testtone.png --address "127.0.0.1:$port" --screenshot-delay 2500
# The unit goes away 2.5 s after the editor has read it.
"$bin/merida-sim" --tcp 127.0.0.1:0 >"$out.lost" &
lost=$!
for _ in $(seq 100); do grep -q '^ready' "$out.lost" && break; sleep 0.05; done
lostPort=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out.lost")
(sleep 2.5; kill "$lost") &
shot docs/trust-lost-link.png --address "127.0.0.1:$lostPort" --screenshot-of connect --screenshot-delay 5000
rm -f "$out.lost"
shot docs/editor-connect.png --address 127.0.0.1:1 --screenshot-of connect --screenshot-delay 800
shot docs/editor-code-table.png --no-connect --screenshot-of codes --screenshot-delay 500
# The band editor, level bars and transfer plots on their own, offscreen.
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/tests/widgets/widget_gallery" docs/editor-controls.png 2>&1 | grep -v XDG_RUNTIME || true

# States only a whole scenario against the unit reaches (a download cut part way, a
# download read back, another client's change), from the window tests that drive them.
MERIDA_SHOTS=docs QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/tests/gui/gui_tests" \
  --gtest_filter='TrustTest.AnInterruptedDownload*:TrustTest.AnotherClientsChange*' >/dev/null
