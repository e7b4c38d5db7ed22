#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts Verdano: with no argument on a
# copy of the bundled sample package (the shipped sample is never written), otherwise with
# the given arguments.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
export LC_ALL=${LC_ALL:-C.UTF-8}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERDANO_SANITIZE=OFF
cmake --build build --parallel "$(nproc)"
if [ $# -eq 0 ]; then
    # The copy, with its attachments, is made once and kept, so edits survive the next start.
    mkdir -p build/sample
    # Not "cp -n": newer coreutils fail when it skips a file.
    for f in resources/samples/*; do
        [ -e "build/sample/${f##*/}" ] || cp "$f" build/sample/
    done
    set -- "$PWD/build/sample/MezhevoiPlan_obrazec.vdp"
fi
exec build/Verdano "$@"
