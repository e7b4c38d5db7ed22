#!/bin/bash
# Builds the fuzz targets with clang and libFuzzer and runs them.
#   fuzz/run.sh TARGET SECONDS   one target (fuzz/run.sh list names them)
#   fuzz/run.sh all SECONDS      every target, one after another
#   fuzz/run.sh all 0            build only (then start targets side by side, one core each)
#   fuzz/run.sh list             the targets, one a line, as fuzz/CMakeLists.txt declares them
# The build lands in build-fuzz/, each target's growing corpus in build-fuzz/corpus/TARGET
# (seeded from the program's structures and samples, the test fixtures and
# fuzz/corpus/TARGET), crashes and their inputs in build-fuzz/findings/TARGET.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build="${VERDANO_FUZZ_BUILD:-$source_dir/build-fuzz}"
# Every target the build declares, so that none is left out of "all".
mapfile -t targets < <(sed -n 's/^verdano_add_fuzz_target(\([a-z0-9_]*\))$/\1/p' "$here/CMakeLists.txt")

if [ $# -eq 1 ] && [ "$1" = list ]; then
    printf '%s\n' "${targets[@]}"
    exit 0
fi
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET|all SECONDS, or $0 list" >&2
    exit 2
fi
if [ "$1" = all ]; then
    chosen=("${targets[@]}")
else
    chosen=("$1")
fi
seconds="$2"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$source_dir" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERDANO_LIBFUZZER=ON -DVERDANO_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${VERDANO_FUZZ_JOBS:-3}" --target $(printf 'fuzz_%s ' "${chosen[@]}")
[ "$seconds" = 0 ] && exit 0

status=0
for target in "${chosen[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    seeds=("$source_dir/resources/packages" "$source_dir/resources/samples" "$source_dir/tests/fixtures"
           "$here/corpus/$target")
    (cd "$findings" && ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" \
        LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp" \
        "$build/fuzz_$target" "$corpus" "${seeds[@]}" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
            -print_final_stats=1 -artifact_prefix="$findings/") || status=1
done
exit $status
