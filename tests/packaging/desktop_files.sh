#!/usr/bin/env bash
# The desktop entry and the AppStream file pass the freedesktop validators (skipped, exit
# 77, when they are not installed), and each screenshot of the AppStream file is a picture
# of docs/ with the caption the README gives it.
#
#   desktop_files.sh SOURCE_DIR METAINFO_FILE
set -uo pipefail
src=$1 metainfo=$2
desktop=$(ls "$src"/packaging/desktop/*.desktop)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

while IFS=$'\t' read -r caption image; do
    name=${image##*/}
    [ -f "$src/docs/$name" ] || fail "screenshot $name is not in docs/"
    grep -qF "![$caption](docs/$name)" "$src/README.md" ||
        fail "README shows docs/$name under another caption than '$caption'"
done < <(tr -d '\n' <"$metainfo" | grep -oE '<caption>[^<]*</caption>[[:space:]]*<image>[^<]*</image>' |
         sed -E 's#<caption>([^<]*)</caption>[[:space:]]*<image>([^<]*)</image>#\1\t\2#')
grep -q '<screenshot type="default">' "$metainfo" || fail "no default screenshot"

icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon.desktop" = "$(basename "$desktop")" ] || fail "Icon=$icon is not the application id"

command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null || {
    echo "desktop-file-validate or appstreamcli not installed (scripts/deps.sh installs them)" >&2
    [ $failed -eq 0 ] && exit 77 || exit 1
}
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
# --no-net: the screenshot addresses are not fetched (the tests reach no network).
appstreamcli validate --no-net --explain "$metainfo" >/dev/null 2>&1 ||
    fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo" 2>&1)"
exit $failed
