#!/usr/bin/env bash
# The bash completion of nrdlm-cli as an interactive bash offers it on Tab.
#   bash_completion_test.sh COMPLETION-FILE NRDLM-CLI
set -euo pipefail
completion=$1
cli=$2
[ -f /usr/share/bash-completion/bash_completion ] || {
    echo "SKIP: bash-completion is not installed"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs"
touch "$work/logs/a.nrdive" "$work/logs/b.nrdive"
failures=0

# The words offered for LINE with the cursor at its end, sorted, one a line.
offered() {
    HOME=$work bash --norc -i -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        COMP_LINE=$2
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        "$(complete -p nrdlm-cli | sed "s/.*-F \([^ ]*\) .*/\1/")" nrdlm-cli \
            "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort
    ' bash "$completion" "$1" 2>"$work/stderr" | grep . || true
}

expect() { # expect LINE WORDS...
    local line=$1
    shift
    local want got
    want=$(printf '%s\n' "$@" | sort | grep . || true)
    got=$(offered "$line")
    if [ "$got" != "$want" ]; then
        echo "\"$line\": offered [$(echo $got)], expected [$(echo $want)]" >&2
        sed 's/^/  bash: /' "$work/stderr" >&2
        failures=$((failures + 1))
    fi
}

# Every command --help lists, and no other.
mapfile -t commands < <("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p' | sort -u)
[ ${#commands[@]} -gt 10 ] || { echo "nrdlm-cli --help lists no commands" >&2; exit 1; }
expect "nrdlm-cli " "${commands[@]}"
expect "nrdlm-cli --ca-file=ca.pem ex" export
expect "nrdlm-cli --v" --version
expect "nrdlm-cli export --format=u" uddf uddf32
expect "nrdlm-cli export --format=" all uddf uddf32 csv txt
expect "nrdlm-cli export --format=csv out $work/logs/" "$work/logs/a.nrdive" "$work/logs/b.nrdive"
expect "nrdlm-cli show $work/logs/a" "$work/logs/a.nrdive"
expect "nrdlm-cli transfer " x1 dr5 tdc3
expect "nrdlm-cli transfer dr5 --" --volume= --pin=
expect "nrdlm-cli transfer dr5 --volume=$work/l" "$work/logs"
expect "nrdlm-cli render --z" --zoom
expect "nrdlm-cli render --size " # a number, no file
expect "nrdlm-cli list " # takes no file
expect "nrdlm-cli bookmarks " list add remove

# Each option a command's --help synopsis names is offered for "nrdlm-cli COMMAND --".
while read -r command synopsis; do
    options=$(grep -o -- '--[a-z0-9-]*=\?' <<<"$synopsis" | sort -u || true)
    [ -n "$options" ] || continue
    got=$(offered "nrdlm-cli $command --")
    for option in $options; do
        grep -qxF -- "$option" <<<"$got" || {
            echo "\"nrdlm-cli $command --\" does not offer $option" >&2
            failures=$((failures + 1))
        }
    done
done < <("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) \(.*\)/\1 \2/p' |
    grep -v '^transfer ')

[ "$failures" -eq 0 ] || exit 1
echo "bash completion: all cases offered as expected"
