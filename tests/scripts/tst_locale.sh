#!/usr/bin/env bash
# The locale run.sh starts the program in (scripts/locale.sh, given as the argument), chosen in
# controlled environments; a stand-in "locale" command tells which locales are installed.
set -euo pipefail
script=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
mkdir "$bin/russian" "$bin/plain"
printf '#!/bin/sh\nprintf "C\\nC.utf8\\nPOSIX\\nen_US.utf8\\nru_RU.utf8\\n"\n' >"$bin/russian/locale"
printf '#!/bin/sh\nprintf "C\\nC.utf8\\nPOSIX\\nen_US.utf8\\n"\n' >"$bin/plain/locale"
chmod +x "$bin"/*/locale

failures=0
# check INSTALLED EXPECTED [NAME=VALUE...]: EXPECTED is "LC_ALL|LANG|LC_NUMERIC" as the program sees them.
check()
{
    local installed=$1 expected=$2
    shift 2
    local got
    got=$(env -i PATH="$bin/$installed:/usr/bin:/bin" "$@" bash -c \
        'source "$0"; printf "%s|%s|%s" "${LC_ALL:-}" "${LANG:-}" "${LC_NUMERIC:-}"' "$script")
    if [ "$got" = "$expected" ]; then
        echo "PASS: $installed ${*:-(nothing set)} -> $got"
    else
        echo "FAIL: $installed ${*:-(nothing set)} -> $got, expected $expected"
        failures=$((failures + 1))
    fi
}

check russian "|ru_RU.utf8|"
check plain "|C.UTF-8|"
check russian "|C.UTF-8|" LANG=C.UTF-8
check plain "|ru_RU.UTF-8|" LANG=ru_RU.UTF-8
check russian "|en_GB.UTF-8|" LANG=en_GB.UTF-8
check russian "de_DE.UTF-8||" LC_ALL=de_DE.UTF-8
check russian "||fr_FR.UTF-8" LC_NUMERIC=fr_FR.UTF-8
check russian "|ru_RU.utf8|" LC_ALL= LANG=
exit $((failures > 0))
