#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/ (which lays out
# the application directory build/app/) and starts a program:
#   ./run.sh                 the scheme host, schemehost, with the working
#                            directory work/ at the project root (created
#                            when missing), where its schemes, its
#                            "coresettings.pst" and the IDE's "QvWUNini.set"
#                            outlive build/; the host loads the IDE
#                            (build/app/qvstudio.so), whose window starts
#                            minimised
#   ./run.sh [options] FILE  the console front end on a Qv program
#                            (program.qv, project.qvp or program.qp); names
#                            are the caller's, relative to the directory it
#                            was started from
# It may be started from any directory.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
. "$root/scripts/deps.sh"
qv_install_deps
# Configured once: the build reconfigures by itself when a CMakeLists.txt
# changes, so a warm start goes straight to the (no-op) build.
if [ ! -f "$root/build/build.ninja" ] ||
    ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$root/build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$root/build"
if [ $# -gt 0 ]; then
    exec "$root/build/app/qvtsti" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "schemehost needs a graphical display; to start it anyway: xvfb-run -a ./run.sh, or QT_QPA_PLATFORM=offscreen ./run.sh" >&2
    exit 1
fi
mkdir -p "$root/work"
cd "$root/work"
exec "$root/build/app/schemehost"
