#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts Verdano with the given arguments.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
export LC_ALL=${LC_ALL:-C.UTF-8}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERDANO_SANITIZE=OFF
cmake --build build --parallel "$(nproc)"
if [ ! -x build/Verdano ]; then
    echo "Verdano: the program itself is not built yet; the libraries and tests are (see ./test.sh)." >&2
    exit 1
fi
exec build/Verdano "$@"
