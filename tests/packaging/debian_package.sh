#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a temporary root (never
# into the system) and runs the programs from there; then installs the tree under
# /usr/local into another temporary root. Both put every file where the system looks.
#
#   debian_package.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 app=$2
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-shlibdeps missing (dpkg-dev)" >&2; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$tmp"/out/*.deb)
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes" >&2

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = merida-editor ] || fail "Package: $(field Package)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
for lib in libqt6widgets6 libqt6serialport6 libhidapi-hidraw0 libc6 libstdc++6; do
    field Depends | grep -q "$lib" || fail "Depends lacks $lib: $(field Depends)"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$tmp" ./postinst ./postrm || fail "no postinst or postrm"

root=$tmp/root
dpkg -x "$deb" "$root"
expect() {  # expect ROOT PATH...: each path is a file in ROOT
    local r=$1 p; shift
    for p in "$@"; do [ -f "$r/$p" ] || fail "missing ${r#"$tmp"/}/$p"; done
}
installed() {  # installed PREFIX: the files every install has, relative to the root
    local p=$1
    echo "$p/bin/merida-editor $p/bin/merida-cli $p/bin/merida-sim
          $p/share/applications/$app.desktop $p/share/metainfo/$app.metainfo.xml
          $p/share/icons/hicolor/scalable/apps/$app.svg
          $p/share/icons/hicolor/48x48/apps/$app.png $p/share/icons/hicolor/128x128/apps/$app.png
          $p/share/icons/hicolor/256x256/apps/$app.png
          $p/share/man/man1/merida-editor.1.gz $p/share/man/man1/merida-cli.1.gz
          $p/share/man/man1/merida-sim.1.gz $p/share/bash-completion/completions/merida-cli
          $p/lib/udev/rules.d/70-merida.rules $p/share/doc/merida-editor/copyright"
}
# shellcheck disable=SC2046
expect "$root" $(installed usr)
extra=$(cd "$root" && find . -type f | sed 's#^\./##' | grep -vxF -f <(installed usr | tr ' ' '\n' | sed '/^$/d; s/^ *//'))
[ -z "$extra" ] || fail "the package holds files nobody asked for: $extra"

# The installed programs, with nothing of the build tree on their path.
export QT_QPA_PLATFORM=offscreen
for program in merida-editor merida-cli merida-sim; do
    env -u LD_LIBRARY_PATH "$root/usr/bin/$program" --help >"$tmp/help" 2>&1 || fail "$program --help: $(cat "$tmp/help")"
done
env -u LD_LIBRARY_PATH "$root/usr/bin/merida-cli" preset new "$tmp/new.prs" || fail "merida-cli preset new"
[ "$(stat -c %s "$tmp/new.prs" 2>/dev/null)" = 1452 ] || fail "merida-cli preset new wrote no 1452-byte preset"
man -l "$root/usr/share/man/man1/merida-cli.1.gz" >/dev/null 2>&1 || fail "man cannot read merida-cli.1.gz"

# The copyright file in the machine-readable form: the project's licence for every file,
# and each paragraph's licence named in a License paragraph of its own.
copyright=$root/usr/share/doc/merida-editor/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright: not in the machine-readable format"
awk -v RS= '/^Files: \*\n/ && /\nLicense: GPL-3.0-or-later/ {found = 1} END {exit !found}' "$copyright" ||
    fail "copyright: no 'Files: *' paragraph under GPL-3.0-or-later"
texts=$(awk -v RS= '/^License: / {sub(/\n.*/, ""); sub(/^License: /, ""); print}' "$copyright")
for licence in $(awk -v RS= '/^Files: / && match($0, /\nLicense: [^\n]*/) {print substr($0, RSTART + 10, RLENGTH - 10)}' \
                 "$copyright" | sort -u); do
    grep -qxF "$licence" <<<"$texts" || fail "copyright: licence $licence has no paragraph with its text"
done
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$root/usr/share/metainfo/$app.metainfo.xml" ||
    fail "metainfo: project_license is not GPL-3.0-or-later"

# Where no udev daemon runs (a container, a chroot) the scripts must still succeed.
if [ ! -S /run/udev/control ]; then
    sh "$tmp/postinst" configure || fail "postinst configure failed without udev"
    sh "$tmp/postrm" remove || fail "postrm remove failed without udev"
fi

# By hand: cmake --install under /usr/local.
DESTDIR=$tmp/local cmake --install "$build" --prefix /usr/local >/dev/null || fail "cmake --install"
# shellcheck disable=SC2046
expect "$tmp/local" $(installed usr/local)
exit $failed
