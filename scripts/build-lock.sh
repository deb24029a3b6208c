# Sourced by the scripts that configure and build: one configure and build at a time per build
# folder, so two demos (or a demo and the tests) started at once wait for each other instead of
# re-configuring the same folder together.
#   kv_lock_build <build-dir>     takes the folder's lock, waiting (and saying so) while taken
#   kv_unlock_build               gives it back

kv_lock_build() {
    mkdir -p "$1"
    exec {kv_build_lock}>"$1/.kv-build.lock"
    if ! flock -n "$kv_build_lock"; then
        echo "Waiting for another build in $1 to finish ..."
        flock "$kv_build_lock"
    fi
}

kv_unlock_build() {
    exec {kv_build_lock}>&-
}

# kv_check_build_dir <script> <build-dir>: a usage error (exit 2) when the folder exists but is
# not a directory.
kv_check_build_dir() {
    if [ -e "$2" ] && [ ! -d "$2" ]; then
        echo "$1: build folder '$2' is not a directory" >&2
        exit 2
    fi
}
