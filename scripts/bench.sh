#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each one; figures are printed beside
# their floor measured in the same run. The record store is measured at 10,000
# and 200,000 examinations; --million measures it at 1,000,000 as well (a 2 GB
# sample, written once into $CHENGYING_BENCH_DATA or the temporary folder).
# bench_freeze drives the real window at the largest of those sizes and prints
# the longest time it could not answer beside each action.
set -euo pipefail
records_sizes=(10000 200000)
if [[ ${1:-} == --million ]]; then
    records_sizes+=(1000000)
fi
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCHENGYING_BUILD_TESTS=OFF -DCHENGYING_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build/bench"
export QT_QPA_PLATFORM=offscreen
for b in "$top"/build/bench/bin/bench_*; do
    [[ -x $b ]] || continue
    echo "== $(basename "$b")"
    if [[ $(basename "$b") == bench_records ]]; then
        "$b" "${records_sizes[@]}"
    elif [[ $(basename "$b") == bench_freeze ]]; then
        # The window with the freeze probe at the largest size measured.
        "$b" "${records_sizes[-1]}"
    else
        "$b"
    fi
done
