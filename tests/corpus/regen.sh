#!/bin/sh
# Rewrites the corpus's golden files from the current build.
#
# Regenerating is only for an intended change of behaviour: the golden
# files are the reference an optimisation of the interpreter must keep byte
# for byte.  After regenerating, read "git diff tests/corpus/golden" and
# make sure every change in it is one you meant.
#
# Usage: tests/corpus/regen.sh [BUILD_DIR]   (default: build-test, the
# sanitized test build; configure it with -DQV_TESTS=ON first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-test}
cmake --build "$build" --target corpus_tests qvtsti dorvane
# Golden files of programs taken out go too: start from an empty folder.
rm -f "$here"/golden/*
QV_CORPUS_REGEN=1 "$build/tests/corpus_tests" --gtest_brief=1
git -C "$root" status --short -- tests/corpus/golden
