#!/usr/bin/env bash
# Times whole runs of the engine on a few programs (Release build).
# Speed targets live here, never in the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build >/dev/null
for prog in bench/*.qv; do
    start=$(date +%s.%N)
    build/app/qvtsti "$prog" >/dev/null
    end=$(date +%s.%N)
    printf '%-28s %8.3f s\n' "$(basename "$prog")" "$(echo "$end - $start" | bc)"
done
