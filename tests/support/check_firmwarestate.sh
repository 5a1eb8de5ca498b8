#!/usr/bin/env bash
# Fails when a writable variable of the firmware (a global, a file-scope or a function-local
# static) is neither kept by the tests' firmware state nor named there as not being state.
#
#   check_firmwarestate.sh TEST_PROGRAM FIRMWARE_LIBRARY_OR_OBJECT...
#
# TEST_PROGRAM --firmware-state lists the names the state covers.
set -euo pipefail
program="$1"
shift

# Object symbols in writable sections, demangled, with the sanitizers' own left out; names lose
# "(anonymous namespace)::", template and parameter lists and compiler suffixes, as the state
# list spells them.
writable() {
    objdump -t -C "$@" 2>/dev/null | awk '
        / O / {
            for (i = 1; i <= NF; i++) if ($i ~ /^\./) break
            if ($i !~ /^\.(bss|data|tbss|tdata)/ || $i ~ /rel\.ro/ || $i ~ /DW\.ref/) next
            name = ""
            for (j = i + 2; j <= NF; j++) name = name (j > i + 2 ? " " : "") $j
            print name
        }' |
        grep -Ev '^(__asan|__odr_asan|___asan|__sancov|__tsan|__ubsan|\.L|_GLOBAL__|guard variable for )' |
        sed -E 's/\(anonymous namespace\):://g' |
        sed -E ':a; s/<[^<>]*>//g; ta' |
        sed -E ':b; s/\([^()]*\)//g; tb' |
        sed -E 's/\.(lto_priv\.)?[0-9]+$//; s/ +$//' |
        sort -u
}

found="$(writable "$@")"
covered="$("$program" --firmware-state | sed -E 's/^(state|not-state) //' | sort -u)"
missing="$(comm -23 <(echo "$found") <(echo "$covered"))"
stale="$(comm -13 <(echo "$found") <(echo "$covered"))"

if [ -n "$stale" ]; then
    echo "Named in the state list but not found (gone, or optimised away in this build):"
    echo "$stale" | sed 's/^/  /'
fi
if [ -n "$missing" ]; then
    echo "Writable firmware variables the tests' state list does not cover"
    echo "(tests/support/firmwarestate.cpp: keep them, or name them as not state):"
    echo "$missing" | sed 's/^/  /'
    exit 1
fi
echo "$(echo "$found" | wc -l) writable firmware variables, every one covered."
