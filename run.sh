#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/, lays out the
# application directory build/app/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qv_install_deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
echo "Built the engine library: build/engine/libqvengine.a"
echo "Application directory: build/app/"
