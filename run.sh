#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/, lays out the
# application directory build/app/ and runs a Qv program with the console
# front end: ./run.sh [options] [program.qv | project.qvp | program.qp]
# (examples/hello.qv when no argument is given).  It may be started from
# any directory: the names given are the caller's, relative to the
# directory it was started from.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
. "$root/scripts/deps.sh"
qv_install_deps
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build"
if [ $# -eq 0 ]; then
    set -- "$root/examples/hello.qv"
fi
exec "$root/build/app/qvtsti" "$@"
