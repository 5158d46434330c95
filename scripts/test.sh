#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all through CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCHENGYING_SANITIZE=ON -DCHENGYING_WERROR=ON -DCHENGYING_BUILD_BENCH=ON >/dev/null
cmake --build "$top/build/test"
export QT_QPA_PLATFORM=offscreen
# strict_string_checks stays off: libxkbcommon-x11 hands strndup bounded, unterminated names.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$top/build/test"
ctest --output-on-failure -j2 "$@"
