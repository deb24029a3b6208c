#!/usr/bin/env bash
# A face library of the simulated studio defines its platform's functions and nothing else: the
# studio, its one instance among them, lives in the studio library that the face needs.
#   check-sim-faces.sh <studio library> <face library> <exported name pattern>
set -euo pipefail
studio="$1"
face="$2"
pattern="$3"
defined=$(nm -D --defined-only "$face" | awk '$2 ~ /^[TDBRVWu]$/ {print $3}' | sed 's/@.*//' | sort)
others=$(echo "$defined" | grep -Ev "$pattern" || true)
if [ -n "$others" ]; then
    echo "$face defines more than its platform's functions:"
    echo "$others"
    exit 1
fi
needed=$(readelf -d "$face")
if ! grep -q "NEEDED.*\[$(basename "$studio")\]" <<<"$needed"; then
    echo "$face does not load $(basename "$studio")"
    exit 1
fi
studioSymbols=$(nm -DC --defined-only "$studio")
if ! grep -qF 'iotSdk::sim::SimStudio::instance()' <<<"$studioSymbols"; then
    echo "$studio does not define the studio's instance"
    exit 1
fi
echo "$(basename "$face"): only its platform's functions; the studio lives in $(basename "$studio")"
