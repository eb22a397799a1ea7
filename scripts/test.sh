#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite under Xvfb with a JACK server of its
# own on the dummy driver (a unique server name per run, stopped at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VANTREL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

server="vantrel-test-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$build/jackd.log" 2>&1 &
jack_pid=$!
trap 'kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  JACK_DEFAULT_SERVER="$server" jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
export VANTREL_TEST_JACK_SERVER="$server"
unset JACK_DEFAULT_SERVER

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j"${VANTREL_TEST_JOBS:-2}" "$@"
