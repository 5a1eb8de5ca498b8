#!/usr/bin/env bash
# Lays out the tracked C and C++ sources as .clang-format says; with --check, changes nothing and
# fails naming every place that differs (CTest's build.format).
#
# Every tracked source is covered: the libraries are Debian packages, so nothing third-party is
# tracked, and the one generated source, SRC/runtime/messageids.h, comes out of
# tools/gen_messages.py already laid out. Untracked files (build trees) are left alone.
#
# Usage: tools/format.sh [--check] [FILE...]
#   FILE...  only these files (those that are not C or C++ sources are skipped), e.g.
#            tools/format.sh $(git diff --name-only main...)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
if [ "${1:-}" = --check ]; then
    mode=(--dry-run --Werror)
    shift
fi
if ! command -v clang-format >/dev/null; then
    echo "format.sh: clang-format not found; ./deps.sh installs it" >&2
    exit 2
fi

sources() {
    if [ $# -eq 0 ]; then
        git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc'
        return
    fi
    for file in "$@"; do
        case "$file" in
        *.c | *.cc | *.cpp | *.h | *.hpp | *.inc) [ -f "$file" ] && printf '%s\0' "$file" ;;
        esac
    done
    return 0
}

if ! sources "$@" | xargs -0 -r -n 50 -P "$(nproc)" clang-format "${mode[@]}"; then
    if [ "${mode[0]}" = --dry-run ]; then
        echo "format.sh: the layout differs from .clang-format; tools/format.sh lays the sources out" >&2
    else
        echo "format.sh: clang-format failed" >&2
    fi
    exit 1
fi
