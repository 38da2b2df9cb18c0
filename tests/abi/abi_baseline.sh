#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: abi_baseline.sh check|update LIBRARY BASELINE SOURCE_DIR HEADER...
#
# check:  compares the ABI of LIBRARY with the committed BASELINE and fails
#         on any change but added functions (a removed function, a changed
#         signature, a changed layout of a public type, ...).
# update: writes the ABI of LIBRARY to BASELINE. Review the diff before
#         committing it: the baseline is the promise made to applications.
#
# Only what the public HEADERs declare counts: internal functions do not,
# nor the layout of the types that the header leaves opaque (opaque.suppr). Locations, the needed
# libraries (a sanitizer's runtime) and the folders of the sources and the
# build are left out, so that the baseline does not depend on the machine,
# the build or the header's comments.
set -eu
mode=$1 lib=$2 baseline=$3 source_dir=$4
shift 4
headers=""
for h in "$@"; do headers="$headers --header-file $h"; done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2086
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed \
    --exported-interfaces-only $headers \
    --out-file "$tmp/raw.abi" "$lib"
# Each translation unit is named by its path: keep it relative to the sources.
sed "s|path='$source_dir/|path='|" "$tmp/raw.abi" >"$tmp/current.abi"

case $mode in
update)
    cp "$tmp/current.abi" "$baseline"
    echo "wrote $baseline"
    ;;
check)
    if [ ! -f "$baseline" ]; then
        echo "no ABI baseline $baseline for this architecture: create it with the abi-baseline target"
        exit 1
    fi
    status=0
    abidiff --no-added-syms --no-show-locs --suppressions "$(dirname "$0")/opaque.suppr" "$baseline" "$tmp/current.abi" >"$tmp/report" || status=$?
    if [ $status -ne 0 ]; then
        cat "$tmp/report"
        echo "the ABI of $(basename "$lib") differs from $baseline (abidiff status $status)"
        echo "applications built against the baseline may break; if the change is intended and"
        echo "keeps them working, regenerate the baseline with the abi-baseline target"
        exit 1
    fi
    echo "ABI matches $baseline"
    ;;
*)
    echo "usage: $0 check|update LIBRARY BASELINE SOURCE_DIR HEADER..." >&2
    exit 2
    ;;
esac
