#!/usr/bin/env bash
# The manual pages keep in step with the programs: every option that a program's --help
# prints (and for merida-cli every command and every option of each command's --help) is
# described in its page, and groff reads each page without a warning.
#
#   man_pages.sh BIN_DIR MAN_DIR
set -uo pipefail
bin=$1 man=$2
export QT_QPA_PLATFORM=offscreen
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The page as plain text: groff's "\-" is the minus sign of an option.
page_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man/$1.1"; }
options_of() { grep -oE '(^|[^[:alnum:]-])--[[:alnum:]][[:alnum:]-]*' | grep -oE -- '--[[:alnum:]-]+' | sort -u; }

check_options() {  # check_options PROGRAM HELP_TEXT WHERE
    local program=$1 help=$2 where=$3 text option
    text=$(page_text "$program")
    [ -n "$(options_of <<<"$help")" ] || { fail "$where printed no option"; return; }
    for option in $(options_of <<<"$help"); do
        grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
            fail "$program.1 does not describe $option ($where)"
    done
}

for program in merida-editor merida-sim merida-cli; do
    [ -f "$man/$program.1" ] || { fail "no page $man/$program.1"; continue; }
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$man/$program.1" 2>&1)
    [ -z "$warnings" ] || fail "groff on $program.1: $warnings"
done

for program in merida-editor merida-sim; do
    help=$("$bin/$program" --help) || fail "$program --help failed"
    check_options "$program" "$help" "$program --help"
done

# merida-cli: its commands are the indented lines under "Commands:".
help=$("$bin/merida-cli" --help) || fail "merida-cli --help failed"
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' <<<"$help")
[ -n "$commands" ] || fail "merida-cli --help listed no command"
text=$(page_text merida-cli)
for command in $commands; do
    grep -qE "^\.(B|BI|BR) \"?$command( |\"|\$)" <<<"$text" ||
        fail "merida-cli.1 has no entry for the command $command"
    sub=$("$bin/merida-cli" "$command" --help) || fail "merida-cli $command --help failed"
    [ -z "$(options_of <<<"$sub")" ] || check_options merida-cli "$sub" "merida-cli $command --help"
done

exit $failed
