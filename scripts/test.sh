#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite under Xvfb with a JACK server of its
# own on the dummy driver (a unique server name per run, stopped at the end) and a session bus of
# its own, so that GTK's bus warnings do not drown real ones.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VANTREL_BUILD_DIR:-build}
# The build directory may be shared with scripts/run.sh, which leaves the tests switched off:
# this command always builds them.
bash scripts/configure.sh "$build" -DVANTREL_BUILD_TESTS=ON
cmake --build "$build" -j"${VANTREL_BUILD_JOBS:-$(nproc)}"

# A session bus of the suite's own: GTK and the accessibility bus find it, and what the bus
# daemon has to say goes to its log, not into the tests' output.
bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>"$build/dbus.log" | {
  read -r address
  read -r pid
  echo "$address $pid"
})
bus_pid=${bus_address##* }
export DBUS_SESSION_BUS_ADDRESS=${bus_address% *}

server="vantrel-test-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$build/jackd.log" 2>&1 &
jack_pid=$!
trap 'kill "$jack_pid" "$bus_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  JACK_DEFAULT_SERVER="$server" jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
export VANTREL_TEST_JACK_SERVER="$server"
unset JACK_DEFAULT_SERVER

# An X server of the suite's own. Xvfb picks a free display number itself (-displayfd), which
# xvfb-run -a does not do safely when other runs start at the same time. -noreset: by default the
# server resets whenever its last client leaves, and a test process that connects during that
# reset is refused ("no display can be opened"); tests start and end all the time here.
rm -f "$build/xvfb.display"
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$build/xvfb.display" 2>"$build/xvfb.log" &
xvfb_pid=$!
trap 'kill "$jack_pid" "$bus_pid" "$xvfb_pid" 2>/dev/null; wait "$jack_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -s "$build/xvfb.display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$build/xvfb.display")"
unset WAYLAND_DISPLAY

# A run that finds no test fails: a suite that was not built must not pass.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"${VANTREL_TEST_JOBS:-2}" "$@"
