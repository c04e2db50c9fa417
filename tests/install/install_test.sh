#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree: the same
# files as the build's application directory, and the installed qvtsti
# runs examples/hello.qv from a directory of its own, with dorvane loaded
# from the installed qvext/.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qvinstallXXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

# The installed tree is the application tree of the build: its programs at
# the top, the extension libraries in qvext/, the host's plugins/.
(cd "$build/app" && find . -type f | sort) >"$tmp/app.list"
(cd "$prefix" && find . -type f | sort) >"$tmp/installed.list"
diff -u "$tmp/app.list" "$tmp/installed.list" || fail "installed tree differs from build/app"
[ -x "$prefix/qvtsti" ] || fail "no qvtsti in the installed tree"
[ -f "$prefix/qvext/dorvane.so" ] || fail "no qvext/dorvane.so in the installed tree"
[ -x "$prefix/schemehost" ] || fail "no schemehost in the installed tree"
[ -d "$prefix/plugins" ] || fail "no plugins/ directory in the installed tree"

# Run from a directory of its own, with a relative source name.
mkdir "$tmp/work"
cp "$src/examples/hello.qv" "$tmp/work/"
printf 'dorvane d 1;\nputs d;\n' >"$tmp/work/d.qv"
out=$(cd "$tmp/work" && "$prefix/qvtsti" hello.qv </dev/null) || fail "hello.qv did not run: $out"
grep -q "Hello from Qv!" <<<"$out" || fail "no greeting in: $out"
grep -q "5 squared is 25" <<<"$out" || fail "no table in: $out"
out=$(cd "$tmp/work" && "$prefix/qvtsti" d.qv </dev/null) || fail "d.qv did not run: $out"
grep -q "Program successfully finished" <<<"$out" || fail "dorvane not loaded: $out"
echo "installed tree runs hello.qv"
