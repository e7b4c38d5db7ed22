#!/bin/sh
# The targets "run.sh all" runs are the ones the README describes and the sources hold.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
run=$("$here/run.sh" list | sort)
described=$(sed -n 's/^| `\([a-z0-9_]*\)` |.*/\1/p' "$here/README.md" | sort)
sources=$(cd "$here" && ls fuzz_*.cpp | sed 's/^fuzz_\(.*\)\.cpp$/\1/' | sort)
status=0
if [ "$run" != "$described" ]; then
    echo "run.sh runs:"; echo "$run"; echo "the README describes:"; echo "$described"
    status=1
fi
if [ "$run" != "$sources" ]; then
    echo "run.sh runs:"; echo "$run"; echo "the sources hold:"; echo "$sources"
    status=1
fi
exit $status
