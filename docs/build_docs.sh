#!/bin/sh

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Usage: build_docs.sh OUT_DIR LIBRARY_DIR CONFIG CONTENT_DIR HEADER...
#
# Builds the HTML reference of the public headers into OUT_DIR/yxptz, with
# its devhelp index OUT_DIR/yxptz/yxptz.devhelp2 (devhelp finds a book by a
# file named after its folder), and fails on any gap: a scanner warning that
# is not one of the known ones below, a symbol without documentation
# (gi-docgen check), a macro, enumeration value or exported function of the
# headers that the reference cannot show and that has no documentation in
# the header, or an empty field on the index page.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1 libdir=$2 config=$3 content=$4
shift 4
mkdir -p "$out"
gir="$out/YXPTZ-1.0.gir"
includes=""
for h in "$@"; do includes="$includes -I$(dirname "$h")"; done

# The scanner reads declarations only: the header's inline functions are
# declared once more for it, so that the reference shows them too (but for
# those marked (skip), such as the cleanup behind g_autoptr).
inline="$out/inline-functions.h"
skipped=$(sed -n 's/^ \* \([a-z_0-9]*\): (skip)$/\1/p' "$@")
sed -n 's/^static inline \(.*)\)$/\1;/p' "$@" | grep -v -w -F "${skipped:-(none)}" >"$inline" || true

# shellcheck disable=SC2086
g-ir-scanner --quiet --warn-all --namespace=YXPTZ --nsversion=1.0 --identifier-prefix=YXPTZ \
    --symbol-prefix=yx_ptz --c-include=yxptz.h --pkg-export=yxptz --include=GLib-2.0 \
    --library=yxptz -L"$libdir" --library-path="$libdir" $includes --output "$gir" \
    "$@" "$inline" 2>"$out/scanner.log" ||
    { cat "$out/scanner.log"; exit 1; }
# The movement handler's functions under their own names, function names in
# the prose as links.
python3 "$here/fix_gir.py" "$gir"

# Known warnings, about language bindings rather than the documentation:
# the records are plain C structures, not registered boxed types; the codes
# of the error domain are YXPTZErrorCode; YXPTZInvoke2InvokeType is named
# outside the yx_ptz_ prefix (the header check below covers it); the preset
# entries are the PTZ service's records, which the reference cannot name.
grep 'Warning' "$out/scanner.log" |
    grep -v -e 'Invalid non-constant return of bare structure or union' \
        -e "yx_ptz_error_quark: Couldn't find corresponding enumeration" \
        -e "Unknown namespace for symbol 'YXPTZInvoke2InvokeType'" \
        -e 'yx_ptz_preset_handler_query_presets: return value: Missing (element-type)' \
        >"$out/warnings" || true
if [ -s "$out/warnings" ]; then
    cat "$out/warnings"
    echo "the scanner warns about the headers"
    exit 1
fi

gi-docgen check "$gir" >"$out/check.log" 2>&1 || { grep -v INFO "$out/check.log"; exit 1; }

# What the GIR leaves out: function-like macros, the values of the plain
# integer enumerations, and functions outside the prefix. Each needs a
# documentation block of its own (" * NAME:") or, for an enumeration value,
# a mention in one.
status=0
for h in "$@"; do
    names=$(sed -n -e 's/^#define \(YX_PTZ_[A-Z0-9_]*\).*/\1/p' \
                   -e 's/^    \(YX_PTZ_[A-Z0-9_]*\) = .*/\1/p' \
                   -e 's/^enum { \(.*\) };/\1/p' "$h" |
            tr ',' '\n' | sed 's/^ *\([A-Z0-9_]*\).*/\1/' | sort -u)
    names="$names $(awk '/^YX_PTZ_API/ { s = $0; while (s !~ /\(/ && (getline l) > 0) s = s " " l;
                                          sub(/\(.*/, "", s); n = split(s, w, /[ *]+/); print w[n] }' "$h")"
    for n in $names; do
        if ! grep -q -e "^ \* $n:" -e "^ \* @$n:" -e "\`$n\`" "$h"; then
            echo "$h: $n is not documented"
            status=1
        fi
    done
done
[ $status -eq 0 ] || exit 1

# gi-docgen's own theme, with the rows of the index page that have no value
# (a website, a source browser) left out instead of shown empty, and without
# the link to the class hierarchy, which is empty in a library without
# classes.
gi_python=$(sed -n '1s/^#! *//p' "$(command -v gi-docgen)")
theme=$($gi_python -c 'import gidocgen, os; print(os.path.join(os.path.dirname(gidocgen.__file__), "templates", "basic"))')
templates="$out/templates"
rm -rf "$templates"
mkdir -p "$templates"
cp -R "$theme" "$templates/basic"
sed -i 's#^\( *\)\(<tr><td>.*{{ \(CONFIG\.[a-z_]*\|repository\.[a-z_]*\).*</tr>\)$#\1{% if \3 %}\2{% endif %}#' \
    "$templates/basic/namespace.html"
sed -i 's#{% for file in content_files %}#{% for file in content_files if file.href != "classes_hierarchy.html" or symbols.classes %}#' \
    "$templates/basic/namespace.html"
grep -q '{% if CONFIG.website_url %}' "$templates/basic/namespace.html" &&
    grep -q 'if file.href != "classes_hierarchy.html"' "$templates/basic/namespace.html" ||
    { echo "gi-docgen's namespace.html has changed: review the index page"; exit 1; }

html="$out/yxptz"
rm -rf "$html"
gi-docgen generate --quiet --no-namespace-dir --config "$config" --content-dir "$content" \
    --templates-dir "$templates" --output-dir "$html" "$gir"

# The devhelp index leaves the empty class hierarchy out too.
sed -i 's#<sub name="Classes Hierarchy" link="classes_hierarchy.html" />##' "$html/yxptz.devhelp2"

# No field of the index page is empty or a placeholder.
if grep -n -E '</td><td>(<code>)?(<a [^>]*>)?(</a>)?(</code>)?</td></tr>|href=""|All rights reserved' \
    "$html/index.html"; then
    echo "$html/index.html has an empty field"
    exit 1
fi
echo "reference in $html/index.html"
