#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test headless. The user's road is among them: what ./run.sh builds, built here from a
# clean folder, is started through run.sh on the sample under a private X server.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
export LC_ALL=C.UTF-8
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVERDANO_SANITIZE=ON "${launcher[@]}"
cmake --build build-test --parallel "$(nproc)"
rm -rf build-run
bash scripts/build.sh build-run
export VERDANO_RUN_BUILD_DIR=$PWD/build-run
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure --parallel "$(nproc)"
