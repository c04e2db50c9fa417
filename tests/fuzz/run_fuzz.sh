#!/usr/bin/env bash
# The fuzz step of ./test.sh: builds the libFuzzer targets with clang into
# build-fuzz/, then runs each target over the inputs of tests/fuzz/crashes
# that belong to it (faults found before, which must stay fixed), over its
# seeds, and for a fixed number of generated inputs from a fixed seed.
# Any crash, sanitizer report, leak or timeout makes the exit status
# non-zero; the end of the failing target's log is printed, and the input
# that failed is kept in build-fuzz/artifacts/test/.
#
#   tests/fuzz/run_fuzz.sh               the whole step
#   tests/fuzz/run_fuzz.sh --build-only  configure and build only
#
# The number of generated inputs of each target is fixed below (consts
# rebuilds every table for each input, so it gets fewer); QV_FUZZ_SCALE
# multiplies them (1 by default) for a longer check.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
targets="compile codefile consts project"
declare -A runs=([compile]=10000 [codefile]=5000 [consts]=600 [project]=10000)
# What the IDE and the host read: programs opened as trees, the IDE's
# settings, a segment's ".pst", a scheme read by the host's window.
targets="$targets program ide_settings pst scheme"
runs+=([program]=2000 [ide_settings]=2000 [pst]=2000 [scheme]=300)
# Each input of edit opens its program and every edited one again.
targets="$targets edit"
runs[edit]=1000
scale=${QV_FUZZ_SCALE:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQV_FUZZ=ON >/dev/null
cmake --build "$build" --target qv_fuzz

# Every path function of confine.syms must be renamed in the engine
# copies, or a fuzzed program could write outside its scratch folder.
for lib in qvfuzz_engine qvfuzz_engine_runner; do
    left=$(nm -u "$build/tests/fuzz/lib$lib.a" | awk '{print $2}' |
        grep -Fxf <(awk '{print $1}' "$here/confine.syms") || true)
    if [ -n "$left" ]; then
        echo "fuzz: $lib still calls:" $left >&2
        exit 1
    fi
done
[ "${1:-}" = "--build-only" ] && exit 0

work=$(mktemp -d "${TMPDIR:-/tmp}/qvfuzzrun-XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts=$build/artifacts/test
mkdir -p "$artifacts"
flags=(-rss_limit_mb=2048 -timeout=60 -max_len=4096 -print_final_stats=0
    "-dict=$here/qv.dict")
failed=""

# run NAME TARGET ARGS...: runs a target with its log kept in $work.
run() {
    local name=$1 target=$2
    shift 2
    if ! "$build/fuzz/fuzz_$target" "${flags[@]}" "-artifact_prefix=$artifacts/$target-" \
        "$@" >"$work/$name.log" 2>&1; then
        echo "fuzz: $name FAILED" >&2
        tail -n 60 "$work/$name.log" >&2
        failed="$failed $name"
        return 1
    fi
}

for t in $targets; do
    start=$(date +%s)
    known=("$here"/crashes/"$t"-*)
    if [ -e "${known[0]}" ]; then
        run "$t-known-faults" "$t" -runs=1 "${known[@]}" || true
    fi
    mkdir -p "$work/corpus-$t"
    run "$t" "$t" -seed=1 -runs=$((runs[$t] * scale)) "$work/corpus-$t" "$here/seeds/$t" || true
    echo "fuzz: $t done in $(($(date +%s) - start)) s"
done

if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed" >&2
    exit 1
fi
