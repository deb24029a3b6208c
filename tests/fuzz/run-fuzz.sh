#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs each for a bounded
# time on its checked-in seed corpus: kv_fuzz_parser (the answer parser) on corpus/, kv_fuzz_usb
# (the USB road with the worker) on corpus-usb/, kv_fuzz_ble (the BLE road through the Windows 10
# bridge library) on corpus-ble/ and kv_fuzz_first_generation (first-generation units and their
# radio ids) on corpus-first-generation/. New inputs go to scratch directories, so the corpora in
# the repository stay as they are. Exits non-zero on a crash, leak, sanitizer report or broken
# invariant of any target.
#   tests/fuzz/run-fuzz.sh [build-dir] [seconds per target] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${2:-60}"
shift 2 || shift $# # what is left goes to cmake
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DKV_FUZZ=ON -DKV_SANITIZE=address \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --target kv_fuzz_parser kv_fuzz_usb kv_fuzz_ble kv_fuzz_first_generation \
  -j"$(nproc)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run() { # target, corpus directory, further libFuzzer flags
  mkdir -p "$scratch/$1"
  echo "=== $1"
  "$build/tests/fuzz/$1" -max_total_time="$seconds" -max_len=512 -timeout=10 \
    -print_final_stats=1 "${@:3}" "$scratch/$1" "$root/tests/fuzz/$2"
}
status=0
run kv_fuzz_parser corpus || status=1
run kv_fuzz_usb corpus-usb || status=1
# Each input loads a bridge library instance that lives as long as the process, as under a
# host, so no input frees all it allocates: LeakSanitizer looks once, when the run ends, not
# after every input (which would run each input twice more).
run kv_fuzz_ble corpus-ble -detect_leaks=0 || status=1
run kv_fuzz_first_generation corpus-first-generation || status=1
exit "$status"
