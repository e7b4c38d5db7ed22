#!/usr/bin/env bash
# Builds what the program needs to run, optimised: the program, its plug-ins, resources and
# spelling dictionary; no tests, benchmarks or fuzz targets. Into the folder given (default build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=${1:-build}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERDANO_SANITIZE=OFF \
      -DVERDANO_TESTS=OFF -DVERDANO_BENCH=OFF "${launcher[@]}"
cmake --build "$dir" --parallel "$(nproc)"
