#!/usr/bin/env bash
# Builds and runs the file backup benchmark. As root each card also runs cold
# (caches dropped before every run). --scale=0.1 gives a quick run;
# see bench/filebackup_bench.cpp for the other knobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${ZLV_BUILD_DIR:-$top/build}" && pwd)
cmake --build "$build" --target filebackup_bench >/dev/null
exec "$build/bench/filebackup_bench" "$@"
