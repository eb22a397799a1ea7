#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vantrel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VANTREL_BUILD_DIR:-build}
bash scripts/configure.sh "$build" -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF
cmake --build "$build" -j"${VANTREL_BUILD_JOBS:-$(nproc)}" --target vantrel
exec "$build/vantrel" "$@"
