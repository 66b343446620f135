#!/usr/bin/env bash
# Builds and runs the file backup benchmark; the cards are cached under /tmp/zlv-filebench.
# As root the page cache is dropped before each run (cold); otherwise all runs are warm.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${ZLV_BUILD_DIR:-$top/build}" && pwd)
cmake --build "$build" --target filebackup_bench >/dev/null
cd /tmp
"$build/bench/filebackup_bench"
