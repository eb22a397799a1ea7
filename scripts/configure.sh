#!/usr/bin/env bash
# Configures the build directory named first (RelWithDebInfo) with the CMake arguments that follow.
# A new directory uses Ninja, which compiles a target's sources while the libraries it links are
# still being built (Make waits for them); a directory made earlier keeps its generator, since
# CMake refuses to switch one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
