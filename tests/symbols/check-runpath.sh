#!/usr/bin/env bash
# No RUNPATH or RPATH of the given libraries has an empty element, which the loader would take as
# the working directory. With --origin each library also searches its own folder ($ORIGIN).
#   check-runpath.sh [--origin] <library>...
set -euo pipefail
origin=0
if [ "${1:-}" = --origin ]; then
    origin=1
    shift
fi
status=0
for lib in "$@"; do
    paths=$(readelf -d "$lib" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        case ":$path:" in
        *::*)
            echo "FAIL: $lib: empty element in search path '$path'" >&2
            status=1
            ;;
        esac
    done <<<"$paths"
    if [ "$origin" = 1 ] && ! tr ':' '\n' <<<"$paths" | grep -qxF '$ORIGIN'; then
        echo "FAIL: $lib: its search path '$paths' misses \$ORIGIN" >&2
        status=1
    fi
done
[ "$status" = 0 ] && echo "search paths: no empty element"
exit "$status"
