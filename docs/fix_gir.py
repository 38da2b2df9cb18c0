#!/usr/bin/env python3

# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

"""Usage: fix_gir.py GIR

Rewrites the GIR of the public header in place for the reference:

- The scanner takes every function whose name begins with a record's name
  for a static function of that record (yx_ptz_movement_handler_* of
  YXPTZMovement, as "handler_*"). The library has no such methods: the
  copies in the records are dropped and the functions stay the namespace's
  own, under their own names.
- Function names written as `name()` in the prose (gtk-doc style) become
  links ([func@NS.name]), and `#Name` a link to the type or constant of
  that name, or code where the reference has none (#GError, a macro);
  inside code spans and code blocks nothing changes.
"""
import re
import sys
import xml.etree.ElementTree as ET

CORE = "http://www.gtk.org/introspection/core/1.0"
C = "http://www.gtk.org/introspection/c/1.0"
GLIB = "http://www.gtk.org/introspection/glib/1.0"
for prefix, uri in (("", CORE), ("c", C), ("glib", GLIB)):
    ET.register_namespace(prefix, uri)


def q(name, ns=CORE):
    return "{%s}%s" % (ns, name)


def main(path):
    tree = ET.parse(path)
    namespace = tree.getroot().find(q("namespace"))
    ns_name = namespace.get("name")

    # Functions paired with a record by their names alone.
    own = {f.get(q("identifier", C)) for f in namespace.findall(q("function"))}
    for record in namespace.findall(q("record")):
        for func in record.findall(q("function")):
            if func.get(q("identifier", C)) in own:
                record.remove(func)
    for func in namespace.findall(q("function")):
        func.attrib.pop("moved-to", None)

    # What the prose may link to: functions and function macros by their C
    # names, types by theirs.
    funcs = {}
    for kind in ("function", "function-macro"):
        for func in namespace.findall(q(kind)):
            funcs[func.get(q("identifier", C))] = func.get("name")
    types = {}
    for kind, fragment in (("record", "struct"), ("alias", "alias"), ("enumeration", "enum"),
                           ("callback", "callback"), ("constant", "const")):
        for node in namespace.findall(q(kind)):
            ctype = node.get(q("type", C))
            if ctype:
                types[ctype] = "[%s@%s.%s]" % (fragment, ns_name, node.get("name"))

    def link_text(text):
        def func_link(m):
            name = funcs.get(m.group(1))
            return "[func@%s.%s]" % (ns_name, name) if name else m.group(0)

        def type_link(m):
            return types.get(m.group(1), "`%s`" % m.group(1))

        text = re.sub(r"\b([A-Za-z_][A-Za-z0-9_]*)\(\)", func_link, text)
        return re.sub(r"#([A-Za-z_][A-Za-z0-9_]*)\b", type_link, text)

    def link(text):
        # Code blocks (``` fences) and code spans (`...`) stay as written.
        out = []
        in_block = False
        for line in text.split("\n"):
            if line.lstrip().startswith("```"):
                in_block = not in_block
                out.append(line)
                continue
            if in_block:
                out.append(line)
                continue
            parts = line.split("`")
            parts[0::2] = [link_text(p) for p in parts[0::2]]
            out.append("`".join(parts))
        return "\n".join(out)

    for doc in namespace.iter(q("doc")):
        if doc.text:
            doc.text = link(doc.text)

    tree.write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    main(sys.argv[1])
