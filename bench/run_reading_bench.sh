#!/usr/bin/env bash
# Builds the Release programs and prints the reading benchmark's table: our RSS reader, the merge, both
# as feedVoltaCli parse runs them, and xmllint and xmlwf on the same documents of about 4, 45 and 400 MB;
# a line per document gives parse beside xmlwf. Arguments go to fv_reading_bench
# (--items 4444,50000 leaves out the 400 MB document; --runs N).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/ensure-packages.sh
build="${FEEDVOLTA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target fv_reading_bench fv_read_once feedVoltaCli

# The documents and item files of the largest run take about 2 GB: they go to the build folder, not to a
# temporary folder that may live in memory.
work="$build/reading-bench-work"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
"$build/bench/fv_reading_bench" --work "$work" "$@"
