#!/usr/bin/env bash
# Fuzzes one target (or all) for as long as asked:
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   scripts/fuzz.sh all SECONDS        each target in turn
#
# TARGET: compile, codefile, consts, project, program, ide_settings, pst or
# scheme (tests/fuzz/fuzz_*.cpp).
# The corpus grows in build-fuzz/corpus/TARGET from run to run, starting
# from tests/fuzz/seeds/TARGET; crash inputs land in
# build-fuzz/artifacts/TARGET/.  Save one that shows a fault as
# tests/fuzz/crashes/TARGET-SHORT-NAME after minimising it
# (build-fuzz/fuzz/fuzz_TARGET -minimize_crash=1 -runs=10000 FILE).
# QV_FUZZ_BUDGET_MS sets how long a program may run before it is stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS [options]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2
case $target in
    all) targets="compile codefile consts project program ide_settings pst scheme edit" ;;
    compile|codefile|consts|project|program|ide_settings|pst|scheme|edit) targets=$target ;;
    *) echo "fuzz: unknown target $target" >&2; exit 2 ;;
esac
"$root/tests/fuzz/run_fuzz.sh" --build-only
build=$root/build-fuzz
status=0
for t in $targets; do
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=60 \
        -max_len=4096 "-dict=$root/tests/fuzz/qv.dict" \
        "-artifact_prefix=$build/artifacts/$t/" "$@" \
        "$build/corpus/$t" "$root/tests/fuzz/seeds/$t" || status=1
done
exit $status
