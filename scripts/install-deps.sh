#!/usr/bin/env bash
# Installs the Debian packages Vantrel needs to build, run and test, when any is missing.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtkmm-4.0-dev libwebkitgtk-6.0-dev
  libsndfile1-dev libsoxr-dev librubberband-dev libsoundtouch-dev
  libjack-jackd2-dev libasound2-dev jackd2 jack-tools
  libplist-dev libsqlite3-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick python3 dbus-daemon at-spi2-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# apt works for minutes on a fresh machine: a line per stage, then apt's own lines (Get:, Unpacking,
# Setting up) as it goes, so that the wait is never silent.
echo "install-deps: ${#missing[@]} packages missing: ${missing[*]}" >&2
echo "install-deps: [1/2] updating the package lists" >&2
"${sudo_cmd[@]}" apt-get update -q -o Dpkg::Progress-Fancy=0 >&2
echo "install-deps: [2/2] downloading and installing (apt's progress follows)" >&2
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -o Dpkg::Progress-Fancy=0 "${missing[@]}" >&2
echo "install-deps: done" >&2
