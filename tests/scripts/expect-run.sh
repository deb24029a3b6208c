#!/usr/bin/env bash
# Runs a command and checks how it ends: its exit status, and its output (stdout and stderr
# together) against a pattern it must not show and the patterns it must show.
#   expect-run.sh <status> <must-not-show ERE, or -> <must-show ERE>... -- <command> [args...]
set -uo pipefail
want="$1" hide="$2"
shift 2
shows=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    shows+=("$1")
    shift
done
shift
out="$("$@" 2>&1)"
status=$?
fail() {
    printf '%s\n' "$out"
    echo "FAIL: $*" >&2
    exit 1
}
[ "$status" -eq "$want" ] || fail "exit status $status, not $want: $*"
for show in "${shows[@]}"; do
    grep -Eq -- "$show" <<<"$out" || fail "the output does not show /$show/"
done
if [ "$hide" != - ] && grep -Eq -- "$hide" <<<"$out"; then
    fail "the output shows /$hide/"
fi
echo "ended with status $status as expected"
