#!/usr/bin/env bash
# The bash completion of merida-cli offers every command that `merida-cli --help` lists and
# every option of each command's --help, and only the right kind of file.
#
#   completion.sh MERIDA_CLI COMPLETION_SCRIPT
set -uo pipefail
cli=$1
# shellcheck disable=SC1090
source "$2"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

complete_line() {  # complete_line WORD...: what <TAB> offers after merida-cli WORD...
    COMP_WORDS=(merida-cli "$@")
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMPREPLY=()
    _merida_cli 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}"
}
offers() { grep -qxF -- "$2" <<<"$1"; }
options_of() { grep -oE '(^|[^[:alnum:]-])--[[:alnum:]][[:alnum:]-]*' | grep -oE -- '--[[:alnum:]-]+' | sort -u; }

top=$(complete_line "")
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p')
[ -n "$commands" ] || fail "merida-cli --help listed no command"
for command in $commands; do
    offers "$top" "$command" || fail "merida-cli <TAB> does not offer $command"
    # Options may depend on the action word (preset new|show): gather them over every word
    # offered in second place too.
    offered=$(complete_line "$command" "-")
    for word in $(complete_line "$command" ""); do
        [[ $word == -* ]] || offered+=$'\n'$(complete_line "$command" "$word" "-")
    done
    for option in $("$cli" "$command" --help | options_of); do
        offers "$offered" "$option" || fail "merida-cli $command ... -<TAB> does not offer $option"
    done
done

# Values and files.
offers "$(complete_line response x.prs --channel O)" Out8 || fail "--channel <TAB> does not offer Out8"
offers "$(complete_line tone "")" sine || fail "tone <TAB> does not offer sine"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/sub" && touch "$dir/a.prs" "$dir/b.unt" "$dir/c.json"
files=$(cd "$dir" && complete_line preset show "" | sort | tr '\n' ' ')
[ "$files" = "a.prs sub " ] || fail "preset show <TAB> offers '$files', not 'a.prs sub '"
files=$(cd "$dir" && complete_line convert "" | sort | tr '\n' ' ')
[ "$files" = "a.prs c.json sub " ] || fail "convert <TAB> offers '$files', not 'a.prs c.json sub '"
files=$(cd "$dir" && complete_line backup "" | sort | tr '\n' ' ')
[ "$files" = "b.unt sub " ] || fail "backup <TAB> offers '$files', not 'b.unt sub '"

exit $failed
