#!/usr/bin/env bash
# The core's folders are layers: a file may include its own layer and the layers below it,
# never one above. Order, top first: api, runtime, protocol, transport, model, base. The
# public headers count as layers too: kvIotSdk.h (the host exports) as api, kvIotBle.h (the
# bridge library boundary) as transport, kvIotSdkCodes.h (the host's named codes) as base.
# The includes that still point up are listed, each with its reason, in layer-exceptions.txt;
# an upward include not listed there fails, and so does a listed one that is gone (the list
# only shrinks). Besides: the includes inside blebridge/ run in no cycle (a header and its
# source count as one), wire/ stands on nothing else of the tree, and sim/ reaches the core
# and the bridge libraries only through wire/.
#   check-layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

rank() {
    case "$1" in
    sdk/api/* | korvane/kvIotSdk.h) echo 5 ;;
    sdk/runtime/*) echo 4 ;;
    sdk/protocol/*) echo 3 ;;
    sdk/transport/* | korvane/kvIotBle.h) echo 2 ;;
    sdk/model/*) echo 1 ;;
    sdk/base/* | korvane/kvIotSdkCodes.h) echo 0 ;;
    *) echo -1 ;;
    esac
}

exceptions="$root/tests/symbols/layer-exceptions.txt"
known=$({ grep -vE '^[[:space:]]*(#|$)' "$exceptions" || true; } | awk '{print $1, $2}' | sort -u)

status=0
found=""
while IFS= read -r file; do
    own=$(rank "$file")
    while IFS= read -r line; do
        target=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
        if [ "$(rank "$target")" -gt "$own" ]; then
            found+="$file $target"$'\n'
            if ! grep -qxF "$file $target" <<<"$known"; then
                echo "$file:${line%%:*}: includes $target from a lower layer"
                status=1
            fi
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find sdk \( -name '*.h' -o -name '*.cpp' \) | sort)

while IFS= read -r entry; do
    if [ -n "$entry" ] && ! grep -qxF "$entry" <<<"$(sort -u <<<"$found")"; then
        echo "layer-exceptions.txt: '$entry' no longer occurs; remove it"
        status=1
    fi
done <<<"$known"

# The tree's quoted includes of the files below a folder, as "file included-header" lines.
includes_of() {
    [ -d "$1" ] || return 0
    find "$1" \( -name '*.h' -o -name '*.cpp' \) | sort | while IFS= read -r file; do
        { grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true; } |
            sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' |
            while IFS= read -r target; do echo "$file $target"; done
    done
}

# A cycle inside blebridge/: tsort names the units that form it.
edges=$(includes_of blebridge | awk '$2 ~ /^blebridge\// {
    a = $1; b = $2; sub(/\.(h|cpp)$/, "", a); sub(/\.(h|cpp)$/, "", b); print a, b }')
if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null); then
    echo "blebridge: its includes run in a cycle through:"
    sed -nE 's/^tsort: ([^:]+)$/  \1/p' <<<"$loop"
    status=1
fi

# Folders that may reach only some of the tree.
unreachable=$(includes_of wire | awk '$2 ~ /\// && $2 !~ /^wire\//')
unreachable+=$'\n'$(includes_of sim | awk '$2 ~ /^(sdk|blebridge)\//')
while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    echo "$entry: includes a header it may not reach"
    status=1
done <<<"$unreachable"

[ "$status" -eq 0 ] && echo "layers: every include points down or is a listed exception"
exit "$status"
