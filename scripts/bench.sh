#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each one; figures are printed beside
# their floor measured in the same run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCHENGYING_BUILD_TESTS=OFF -DCHENGYING_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build/bench"
export QT_QPA_PLATFORM=offscreen
for b in "$top"/build/bench/bin/bench_*; do
    [[ -x $b ]] || continue
    echo "== $(basename "$b")"
    "$b"
done
