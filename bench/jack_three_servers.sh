#!/usr/bin/env bash
# Vantrel's engine beside jack_metro, side by side in one run: three JACK servers on the dummy
# driver (48 kHz, 128 frames), started a few seconds apart, one idle, one with jack_metro, one with
# the engine (jack_switch_bench). Prints each server's xruns and "client not finished" lines over
# the run, then the engine's own figures.
#   bash bench/jack_three_servers.sh [steady|switching] [build dir]
# VANTREL_BENCH_SECONDS sets the length (60 s by default); VANTREL_BENCH_REALTIME=0 runs the
# servers without real-time scheduling.
set -euo pipefail
mode=${1:-steady}
build=${2:-build}
seconds=${VANTREL_BENCH_SECONDS:-60}
realtime=-R
[[ ${VANTREL_BENCH_REALTIME:-1} == 0 ]] && realtime=--no-realtime
export JACK_NO_AUDIO_RESERVATION=1
logs=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT

start_server() {  # name
  jackd "$realtime" -n "$1" -d dummy -r 48000 -p 128 >"$logs/$1.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    JACK_DEFAULT_SERVER=$1 jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "server $1 did not start" >&2
  exit 1
}

idle=vt3-idle-$$ metro=vt3-metro-$$ engine=vt3-engine-$$
start_server "$idle"; sleep 2
start_server "$metro"; sleep 2
start_server "$engine"; sleep 2

JACK_DEFAULT_SERVER=$metro jack_metro -b 120 >/dev/null 2>&1 &
metro_pid=$!
pids+=($metro_pid)
# Each server's log so far is left out: only the run itself counts.
for name in "$idle" "$metro" "$engine"; do wc -l <"$logs/$name.log" >"$logs/$name.skip"; done

extra=()
[[ $mode == steady ]] && extra=(VANTREL_BENCH_NO_SWITCH=1 VANTREL_BENCH_NO_SWEEP=1)
env "${extra[@]}" VANTREL_TEST_JACK_SERVER="$engine" VANTREL_BENCH_SECONDS="$seconds" \
  "$build/bench/jack_switch_bench" --benchmark_filter=BM_JackLoopSwitching 2>/dev/null | grep BM_ || true
kill "$metro_pid" 2>/dev/null || true

echo "mode=$mode seconds=$seconds servers=${realtime} load: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "$idle" "$metro" "$engine"; do
  run=$(tail -n +"$(($(cat "$logs/$name.skip") + 1))" "$logs/$name.log")
  xruns=$(grep -c "XRun" <<<"$run" || true)
  unfinished=$(grep -c "was not finished" <<<"$run" || true)
  printf '%-28s xrun lines %5d   client not finished %5d\n' "$name" "$xruns" "$unfinished"
done
