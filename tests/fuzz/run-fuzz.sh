#!/usr/bin/env bash
# Builds the answer parser's fuzz target with clang, AddressSanitizer and UBSan, and runs it for
# a bounded time on the checked-in seed corpus. New inputs go to a scratch directory, so the
# corpus in the repository stays as it is. Exits non-zero on a crash, leak or sanitizer report.
#   tests/fuzz/run-fuzz.sh [build-dir] [seconds] [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-fuzz}"
seconds="${2:-60}"
shift 2 || shift $# # what is left goes to cmake
"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DKV_FUZZ=ON -DKV_SANITIZE=address \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --target kv_fuzz_parser -j"$(nproc)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$build/tests/fuzz/kv_fuzz_parser" -max_total_time="$seconds" -max_len=512 -timeout=10 \
  -print_final_stats=1 "$scratch" "$root/tests/fuzz/corpus"
