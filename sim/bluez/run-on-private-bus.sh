#!/usr/bin/env bash
# Runs a command against a private D-Bus bus that stands in for the system bus: starts a
# dbus-daemon of its own (sim/bluez/private-bus.conf) on a socket in a new temporary folder,
# optionally the studio's BlueZ face program on it, and runs the command with
# DBUS_SYSTEM_BUS_ADDRESS naming that bus. Stops what it started and removes the folder when
# the command ends (or this script is interrupted), and exits with the command's status.
#   run-on-private-bus.sh [--face <kv-sim-bluez>] [--] <command> [arguments...]
# Without --face the command itself is expected to serve org.bluez (kvSimBluez_start), or to
# meet a bus without it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
face=""
while [ $# -gt 0 ]; do
  case "$1" in
    --face) face="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: run-on-private-bus.sh [--face <kv-sim-bluez>] [--] <command> [arguments...]" >&2
  exit 2
fi
command -v dbus-daemon >/dev/null || { echo "run-on-private-bus.sh: dbus-daemon is not installed" >&2; exit 1; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/kv-bus.XXXXXX")"
daemon_pid=""
face_pid=""
cleanup() {
  [ -n "$face_pid" ] && kill "$face_pid" 2>/dev/null && wait "$face_pid" 2>/dev/null
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null && wait "$daemon_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

address="unix:path=$dir/bus"
# The daemon warns that it cannot raise its descriptor limit when not privileged; that is harmless.
dbus-daemon --config-file="$here/private-bus.conf" --address="$address" --nofork --nopidfile \
  2> >(grep -v "fd limit" >&2) &
daemon_pid=$!
for _ in $(seq 100); do
  [ -S "$dir/bus" ] && break
  kill -0 "$daemon_pid" 2>/dev/null || { echo "run-on-private-bus.sh: dbus-daemon did not start" >&2; exit 1; }
  sleep 0.05
done
[ -S "$dir/bus" ] || { echo "run-on-private-bus.sh: no bus socket at $dir/bus" >&2; exit 1; }

if [ -n "$face" ]; then
  "$face" "$address" > "$dir/face.out" &
  face_pid=$!
  for _ in $(seq 200); do
    grep -q ready "$dir/face.out" 2>/dev/null && break
    kill -0 "$face_pid" 2>/dev/null || { echo "run-on-private-bus.sh: the BlueZ face did not start" >&2; exit 1; }
    sleep 0.05
  done
  grep -q ready "$dir/face.out" || { echo "run-on-private-bus.sh: the BlueZ face is not ready" >&2; exit 1; }
fi

export DBUS_SYSTEM_BUS_ADDRESS="$address"
status=0
"$@" || status=$?
exit "$status"
