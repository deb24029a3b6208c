#!/usr/bin/env bash
# Uses an installed SDK tree the way an application outside the source tree does.
#   check-install.sh tree <build-dir> <prefix> <libdir> <version> [expected file...]
#       installs the build into prefix and checks the library files, links, soname, headers,
#       package files and every expected file (relative to prefix); no installed library may
#       miss a dependency, point into the build tree or have an empty search path element, and
#       the bridge libraries search their own folder
#   check-install.sh cmake <prefix> <work-dir> <generator> <c-compiler>
#       builds the C host of consumer/ with find_package and runs it
#   check-install.sh pkgconfig <prefix> <libdir> <work-dir> <c-compiler>
#       builds the same host with the flags pkg-config gives and runs it
#   check-install.sh subdirectory <source-dir> <work-dir> <generator> <c-compiler>
#       builds the host in a project that adds the source tree as a subdirectory
#   check-install.sh java <prefix> <libdir> <java>
#       runs a Java host with the installed jar and the installed core library
#   check-install.sh studio <build-dir> <prefix> <libdir> <datadir> <java> <demo-jar>
#       installs the studio component into the installed tree (which a plain install left
#       without it) and runs the demo host over the installed core library, jar and code table
#       with LD_LIBRARY_PATH naming the installed studio's libraries
#   check-install.sh studio-absent <source-dir> <work-dir> <generator>
#       configures the tree without the studio (KV_BUILD_SIM=OFF, as the README's install
#       build); installing the studio component from it fails, says why and installs nothing
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check_libraries <dir> <build-dir>: no library in dir misses a dependency, points into the
# build tree or has an empty search path element, and the bridge libraries search their own
# folder.
check_libraries() {
    local build_real file
    build_real="$(cd "$2" && pwd -P)"
    while IFS= read -r file; do
        if ldd "$file" | grep -q "not found"; then
            fail "$file misses a library: $(ldd "$file" | grep "not found")"
        fi
        if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$build_real"; then
            fail "$file points into the build tree"
        fi
        "$here/../symbols/check-runpath.sh" "$file" >/dev/null ||
            fail "$file has an empty search path element"
    done < <(find "$1" -maxdepth 1 -type f \( -name '*.so*' -o -name '*.dll' \))
    find "$1" -maxdepth 1 -type f -name '*.dll' -exec "$here/../symbols/check-runpath.sh" \
        --origin {} + >/dev/null || fail "an installed bridge library does not search its own folder"
}

mode="$1"
shift
case "$mode" in
tree)
    build="$1" prefix="$2" libdir="$3" version="$4"
    shift 4
    major="${version%%.*}"
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
    lib="$prefix/$libdir"
    real="$lib/libKorvaneSoftwareSdk.so.$version"
    [ -f "$real" ] && [ ! -L "$real" ] || fail "no library file $real"
    [ "$(readlink "$lib/libKorvaneSoftwareSdk.so.$major")" = "libKorvaneSoftwareSdk.so.$version" ] ||
        fail "libKorvaneSoftwareSdk.so.$major does not link to the library file"
    [ "$(readlink "$lib/libKorvaneSoftwareSdk.so")" = "libKorvaneSoftwareSdk.so.$major" ] ||
        fail "libKorvaneSoftwareSdk.so does not link to the soname"
    readelf -d "$real" | grep -qF "Library soname: [libKorvaneSoftwareSdk.so.$major]" ||
        fail "the library's soname is not libKorvaneSoftwareSdk.so.$major"
    for f in include/korvane/kvIotSdk.h include/korvane/kvIotSdkCodes.h \
        include/korvane/kvIotBle.h "$libdir/pkgconfig/KorvaneSoftwareSdk.pc" \
        "$libdir/cmake/KorvaneSoftwareSdk/KorvaneSoftwareSdkConfig.cmake" \
        "$libdir/cmake/KorvaneSoftwareSdk/KorvaneSoftwareSdkConfigVersion.cmake" "$@"; do
        [ -e "$prefix/$f" ] || fail "not installed: $f"
    done
    check_libraries "$lib" "$build"
    echo "installed tree: complete"
    ;;
cmake)
    prefix="$1" work="$2" generator="$3" cc="$4"
    rm -rf "$work"
    cmake -S "$here/consumer" -B "$work" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work" >/dev/null
    "$work/kv_consumer"
    ;;
pkgconfig)
    prefix="$1" libdir="$2" work="$3" cc="$4"
    rm -rf "$work"
    mkdir -p "$work"
    export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
    pkg-config --exact-version="$(pkg-config --modversion KorvaneSoftwareSdk)" KorvaneSoftwareSdk
    # shellcheck disable=SC2046
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror $(pkg-config --cflags KorvaneSoftwareSdk) \
        "$here/consumer/host.c" -o "$work/kv_consumer" $(pkg-config --libs KorvaneSoftwareSdk)
    LD_LIBRARY_PATH="$prefix/$libdir" "$work/kv_consumer"
    ;;
subdirectory)
    source="$1" work="$2" generator="$3" cc="$4"
    rm -rf "$work"
    cmake -S "$here/subdirectory" -B "$work" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
        -DKV_SDK_SOURCE_DIR="$source" >/dev/null
    cmake --build "$work" --target kv_consumer >/dev/null
    "$work/kv_consumer"
    ;;
java)
    prefix="$1" libdir="$2" java="$3"
    "$java" -Xcheck:jni -cp "$prefix/share/java/korvane-sdk.jar" "$here/java/InstalledHost.java" \
        "$prefix/$libdir/libKorvaneSoftwareSdk.so"
    ;;
studio)
    build="$1" prefix="$2" libdir="$3" datadir="$4" java="$5" demo_jar="$6"
    studio_lib="$prefix/$libdir/korvane-studio"
    [ ! -e "$studio_lib" ] || fail "a plain install holds the studio"
    cmake --install "$build" --prefix "$prefix" --component studio >/dev/null
    for f in "$studio_lib/libhidapi-hidraw.so.0" "$studio_lib/libkorvane-bleplatform.so.1" \
        "$studio_lib/libkvSimStudio.so" "$prefix/$datadir/korvane/studio/codes.properties" \
        "$prefix/$datadir/korvane/studio/default.scenario"; do
        [ -e "$f" ] || fail "not installed with the studio: $f"
    done
    check_libraries "$studio_lib" "$build"
    env -u KV_STUDIO_SCENARIO -u KV_STUDIO_CODES -u KV_STUDIO_LOG \
        LD_LIBRARY_PATH="$studio_lib" "$java" -Xcheck:jni \
        -Dkorvane.sdk.library="$prefix/$libdir/libKorvaneSoftwareSdk.so" \
        -Dkorvane.studio.codes="$prefix/$datadir/korvane/studio/codes.properties" \
        -cp "$prefix/$datadir/java/korvane-sdk.jar:$demo_jar" com.korvane.demo.DemoHost
    ;;
studio-absent)
    source="$1" work="$2" generator="$3"
    rm -rf "$work"
    cmake -S "$source" -B "$work/build" -G "$generator" -DKV_BUILD_SIM=OFF -DKV_BUILD_JAVA=OFF \
        -DKV_BUILD_DEMO=OFF -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
    if out="$(cmake --install "$work/build" --prefix "$work/prefix" --component studio 2>&1)"; then
        fail "the studio component installed from a build without it: $out"
    fi
    grep -q "studio component is not in this build" <<<"$out" &&
        grep -q "KV_BUILD_SIM=OFF" <<<"$out" || fail "the failed install does not say why: $out"
    [ -z "$(find "$work/prefix" -type f 2>/dev/null)" ] || fail "it installed files"
    echo "studio component without the studio: refused with the reason"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
