#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: [NM=nm] check_abi.sh LIBRARY HEADER VERSION_SCRIPT
# Fails unless the library's soname is libyxptz.so.1, it needs the service and
# package libraries, and its exported symbols are exactly the functions that
# the header declares and the version script lists.
set -eu
nm=${NM:-nm}
lib=$1 header=$2 map=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

readelf -d "$lib" >"$tmp/dynamic"
grep -q 'Library soname: \[libyxptz.so.1\]' "$tmp/dynamic" || { echo "soname is not libyxptz.so.1"; exit 1; }
# Exactly the service, the package library and GLib, beside the C library
# (and a sanitizer's runtime): no C++ runtime, and no libgcc_s.so.1 either
# (its helpers, such as 64-bit division on 32-bit ARM, are linked in).
sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' "$tmp/dynamic" |
    grep -v -E '^(libc\.so\.6|lib[atl]san\.so\.[0-9]+|libubsan\.so\.[0-9]+)$' | sort >"$tmp/needed"
printf '%s\n' libglib-2.0.so.0 libyxpackage.so.1 libzelmar.so.1 >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/needed"; then
    echo "the library needs other libraries than the service, the package library and GLib"
    exit 1
fi

"$nm" -D --defined-only "$lib" | awk '$2 != "A" { print $3 }' | sed 's/@.*//' | sort >"$tmp/exported"
# A declaration starts with YX_PTZ_API; its name is the word before the "(".
awk '/^YX_PTZ_API/ { s = $0; while (s !~ /\(/ && (getline line) > 0) s = s " " line;
                     sub(/\(.*/, "", s); n = split(s, w, /[ *]+/); print w[n] }' "$header" |
    sort >"$tmp/declared"
tr -d ' \t;' <"$map" | grep -E '^(yx_ptz_|YXPTZ)[A-Za-z0-9_]+$' | grep -v '^YXPTZ_' | sort >"$tmp/listed"

status=0
if ! diff -u "$tmp/declared" "$tmp/exported"; then
    echo "exported symbols differ from the header's functions"; status=1
fi
if ! diff -u "$tmp/declared" "$tmp/listed"; then
    echo "the version script differs from the header's functions"; status=1
fi
echo "$(wc -l <"$tmp/exported") exported functions"
exit $status
