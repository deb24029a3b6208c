#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing (needs root or sudo).
#   scripts/setup.sh [demo]     with demo: only those the demo needs
set -euo pipefail

# libsystemd-dev: sd-bus, through which the Bluetooth LE platform layer reaches BlueZ;
# dbus-daemon: the private bus of the demo's --bluez story and of the tests.
demo_packages=(cmake ninja-build g++ pkg-config libhidapi-dev libsystemd-dev dbus-daemon
               openjdk-17-jdk-headless)
# python3-dbusmock: a mock BlueZ on the tests' private bus.
packages=("${demo_packages[@]}" clang clang-format libclang-rt-14-dev libgtest-dev
          libgmock-dev libbenchmark-dev python3-dbusmock)
if [ "${1:-}" = demo ]; then
  packages=("${demo_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
