#!/usr/bin/env bash
# Installs what is missing, builds what the program needs (scripts/build.sh) and starts Verdano:
# with no argument on a copy of the bundled sample package (the shipped sample is never
# written), otherwise with the given arguments. VERDANO_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
source scripts/locale.sh
build=${VERDANO_BUILD_DIR:-build}
bash scripts/build.sh "$build"
if [ $# -eq 0 ]; then
    # The copy, with its attachments, is made once and kept, so edits survive the next start.
    mkdir -p "$build/sample"
    # Not "cp -n": newer coreutils fail when it skips a file.
    for f in resources/samples/*; do
        [ -e "$build/sample/${f##*/}" ] || cp "$f" "$build/sample/"
    done
    set -- "$(cd "$build/sample" && pwd)/MezhevoiPlan_obrazec.vdp"
fi
exec "$build/Verdano" "$@"
