#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/ and runs every test through
# CTest, then runs the fuzz step (tests/fuzz/run_fuzz.sh: libFuzzer
# targets built with clang into build-fuzz/, run over their seeds and for a
# fixed number of inputs).  Any failure, crash or sanitizer report makes
# the exit status non-zero.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qv_install_deps
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_TESTS=ON -DQV_SANITIZE=ON >/dev/null
cmake --build build-test
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build-test --output-on-failure -j "$jobs"
tests/fuzz/run_fuzz.sh
