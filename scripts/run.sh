#!/usr/bin/env bash
# Installs what is missing, builds the workstation (Release) and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCHENGYING_BUILD_TESTS=OFF -DCHENGYING_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build/release" --target chengying
exec "$top/build/release/bin/chengying" "$@"
