#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/, lays out the
# application directory build/app/ and runs a Qv program with the console
# front end: ./run.sh [options] [program.qv | project.qvp | program.qp]
# (examples/hello.qv when no argument is given).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qv_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
if [ $# -eq 0 ]; then
    set -- examples/hello.qv
fi
exec build/app/qvtsti "$@"
