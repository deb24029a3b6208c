#!/usr/bin/env bash
# The README's two commands, scripts/demo.sh and scripts/test.sh, as a user meets them: usage
# and argument errors come before any side effect, with the usual exit codes; the build folder
# a script uses is configured with what it needs; two demos started at once build one after
# the other. cmake, ctest, the package tools and java are stubs that log their calls.
#   check-scripts.sh <source-dir>
set -uo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stubs="$work/stubs"
log="$work/calls.log"
mkdir -p "$stubs"
for tool in ctest apt-get sudo java ninja; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$log" >"$stubs/$tool"
done
printf '#!/bin/sh\necho "dpkg-query $*" >>"%s"\nprintf "install ok installed"\n' "$log" \
    >"$stubs/dpkg-query"
# A build takes a moment, so two builds of one folder at once would overlap in the log.
cat >"$stubs/cmake" <<STUB
#!/bin/sh
if [ "\$1" = --build ]; then
    echo "targets \$*" >>"$log"
    echo "build-start \$2" >>"$log"
    sleep 1
    echo "build-end \$2" >>"$log"
else
    echo "cmake \$*" >>"$log"
fi
exit 0
STUB
chmod +x "$stubs"/*
export PATH="$stubs:$PATH"
unset KV_BUILD_DIR KV_CTEST_ARGS

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run <name> <status> <stdout ERE or -> <stderr ERE or -> <command...>: the exit status and
# what each stream shows; an empty stream where the pattern is -.
run() {
    local name="$1" status="$2" out_re="$3" err_re="$4"
    shift 4
    rm -f "$log"
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "$name: exit status $got, not $status"
    if [ "$out_re" = - ]; then
        [ ! -s "$work/out" ] || fail "$name: stdout is not empty: $(head -c 300 "$work/out")"
    else
        grep -Eq -- "$out_re" "$work/out" || fail "$name: stdout does not show /$out_re/"
    fi
    if [ "$err_re" = - ]; then
        [ ! -s "$work/err" ] || fail "$name: stderr is not empty: $(head -c 300 "$work/err")"
    else
        grep -Eq -- "$err_re" "$work/err" || fail "$name: stderr does not show /$err_re/"
    fi
}

# Usage and usage errors: nothing runs and no build folder appears.
fresh="$work/fresh-build"
touch "$work/a-file"
while IFS='|' read -r name status out_re err_re env args; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086  # the table's words
    run "$name" "$status" "$out_re" "$err_re" env $env "$src/scripts/"$args
    [ ! -s "$log" ] || fail "$name: ran $(head -n 1 "$log")"
    [ ! -e "$fresh" ] || fail "$name: made the build folder"
    rm -rf "$fresh"
done <<CASES
demo help|0|^Usage: scripts/demo.sh|-|KV_BUILD_DIR=$fresh|demo.sh --help
demo help names the scenario setting|0|KV_STUDIO_SCENARIO|-|KV_BUILD_DIR=$fresh|demo.sh -h
demo help after an argument|0|^Usage: scripts/demo.sh|-|KV_BUILD_DIR=$fresh|demo.sh --ble --help
demo help names the BlueZ road|0|--bluez|-|KV_BUILD_DIR=$fresh|demo.sh --bluez --help
demo unknown argument|2|-|scripts/demo.sh: unknown argument '--usb'|KV_BUILD_DIR=$fresh|demo.sh --usb
demo second argument|2|-|unknown argument 'extra'|KV_BUILD_DIR=$fresh|demo.sh --ble extra
demo build folder a file|2|-|build folder '$work/a-file' is not a directory|KV_BUILD_DIR=$work/a-file|demo.sh
test help|0|^Usage: scripts/test.sh|-|KV_CHECK=1|test.sh --help
test help names the ctest setting|0|KV_CTEST_ARGS|-|KV_CHECK=1|test.sh --help
test help after the folder|0|^Usage: scripts/test.sh|-|KV_CHECK=1|test.sh $fresh -h
test unknown option|2|-|scripts/test.sh: '--bogus' is not a -D<var>=<value> cmake argument|KV_CHECK=1|test.sh $fresh --bogus
test second folder|2|-|'other' is not a -D|KV_CHECK=1|test.sh $fresh -DKV_WERROR=ON other
test build folder a file|2|-|build folder '$work/a-file' is not a directory|KV_CHECK=1|test.sh $work/a-file
CASES

# A folder configured without the demo (the README's install build, say) gets what the demo
# needs; a new folder also leaves out the tests and benchmarks.
configured="$work/configured"
mkdir -p "$configured"
touch "$configured/CMakeCache.txt"
run "demo in a configured folder" 2 "Building the demo" "holds no built demo" \
    env KV_BUILD_DIR="$configured" "$src/scripts/demo.sh"
for option in -DKV_BUILD_JAVA=ON -DKV_BUILD_SIM=ON -DKV_BUILD_DEMO=ON; do
    grep -q -- "^cmake .*-B $configured .*$option" "$log" ||
        fail "demo in a configured folder: not configured with $option"
done
if grep -q -- "-G Ninja\|KV_BUILD_TESTS=OFF" "$log"; then
    fail "demo in a configured folder: changed its generator or its tests"
fi
run "demo in a new folder" 2 "Building the demo" "holds no built demo" \
    env KV_BUILD_DIR="$fresh" "$src/scripts/demo.sh"
grep -q -- "^cmake .*-G Ninja.*-DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF" "$log" ||
    fail "demo in a new folder: not configured without the tests and benchmarks"
# Both BLE bridge libraries: KV_SIM_WINDOWS_VERSION=6.3 makes the core load the Windows 8.1 one.
for target in KorvaneSoftwareBleWin10 KorvaneSoftwareBleWin8; do
    grep -Eq -- "^targets .*--target .* $target( |\$)" "$log" ||
        fail "demo in a new folder: does not build $target"
done
run "tests in a configured folder" 1 "Configuring" - "$src/scripts/test.sh" "$configured" \
    -DKV_WERROR=ON
for option in -DKV_BUILD_SIM=ON -DKV_BUILD_DEMO=ON -DKV_BUILD_TESTS=ON -DKV_BUILD_BENCH=ON \
    -DKV_WERROR=ON; do
    grep -q -- "^cmake .*-B $configured .*$option" "$log" ||
        fail "tests in a configured folder: not configured with $option"
done

# Two demos at once on one folder: the second builds once the first is done.
rm -f "$log"
shared="$work/shared"
KV_BUILD_DIR="$shared" "$src/scripts/demo.sh" >"$work/first" 2>&1 &
first=$!
KV_BUILD_DIR="$shared" "$src/scripts/demo.sh" >"$work/second" 2>&1 &
second=$!
wait "$first" "$second"
order="$(grep -o '^build-[a-z]*' "$log" | tr '\n' ' ')"
[ "$order" = "build-start build-end build-start build-end " ] ||
    fail "two demos at once: the builds overlap ($order)"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "scripts: every check passed"
