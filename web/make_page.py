#!/usr/bin/env python3
"""Writes the web page, one self-contained file: the page (web/page.html) with
the terminal (xterm.js, its style sheet and its fit add-on), the host (web/host.js), the page's
script (web/page.js), the code page and the modules inlined, and a choice of
each program, in the order given, with the summary of its manual page's NAME
section (man/NAME.1).

    make_page.py OUTPUT NODE_MODULES NAME=MODULE.wasm...

The modules go in without their DWARF sections (the custom sections after the
code, so every code location stays where it is in MODULE.wasm, whose line
table tools/wasm-addr2line.py reads).
"""

import base64
import html
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def leb(data, i):
    value = shift = 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def without_debug_sections(data):
    """The module with its .debug_* custom sections left out."""
    out = bytearray(data[:8])
    i = 8
    while i < len(data):
        start = i
        section, size_at = data[i], i + 1
        size, body = leb(data, size_at)
        end = body + size
        if section == 0:
            name_length, name_at = leb(data, body)
            if data[name_at:name_at + name_length].startswith(b".debug_"):
                i = end
                continue
        out += data[start:end]
        i = end
    return bytes(out)


def inline_script(text):
    """Script text that an HTML parser hands over unchanged: nothing closes the
    element early, and control characters (a CR would become LF) are escapes.
    Such characters stand only in string, template and regular expression
    literals and in comments, where the escape means the same."""
    text = text.replace("</script", "<\\/script")
    return re.sub(r"[\x00-\x08\x0b-\x1f\x7f-\x9f]", lambda m: "\\u%04x" % ord(m.group()), text)


def option(name):
    """The page's choice of a program: its name and what its manual page's NAME
    section says it does."""
    with open(os.path.join(HERE, "..", "man", name + ".1"), encoding="utf-8") as f:
        found = re.search(r"^\.SH NAME\n" + re.escape(name) + r" \\- (.+)$", f.read(), re.M)
    if not found:
        sys.exit(f"make_page.py: man/{name}.1 has no NAME line '{name} \\- ...'")
    return f'<option value="{html.escape(name)}">{html.escape(name, False)}: {html.escape(found.group(1), False)}</option>'


def main():
    output, node_modules, *modules = sys.argv[1:]
    xterm_dir = os.path.join(node_modules, "@xterm", "xterm")
    with open(os.path.join(node_modules, "@xterm", "addon-fit", "lib", "addon-fit.js"), encoding="utf-8") as f:
        fit = f.read()
    with open(os.path.join(HERE, "page.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(xterm_dir, "css", "xterm.css"), encoding="utf-8") as f:
        css = f.read()
    with open(os.path.join(xterm_dir, "lib", "xterm.js"), encoding="utf-8") as f:
        xterm = f.read()
    with open(os.path.join(HERE, "host.js"), encoding="utf-8") as f:
        host = f.read()
    with open(os.path.join(HERE, "page.js"), encoding="utf-8") as f:
        script = f.read()
    table = {}
    for pair in modules:
        name, path = pair.split("=", 1)
        with open(path, "rb") as f:
            table[name] = base64.b64encode(without_debug_sections(f.read())).decode()
    high = bytes(range(0x80, 0x100)).decode("cp866")
    data = "const CP866_HIGH = %s;\nconst MODULES = {\n%s\n};" % (
        json.dumps(high),
        ",\n".join(f'  {name}: "{b64}"' for name, b64 in table.items()))
    # The source map comment would send a browser's tools looking for a file.
    xterm, fit = ("\n".join(line for line in text.split("\n") if not line.startswith("//# sourceMappingURL="))
                  for text in (xterm, fit))
    options = "\n".join(option(name) for name in table)
    for mark, text in (("<!-- PROGRAM_OPTIONS -->", options), ("/* XTERM_CSS */", css), ("/* XTERM_JS */", inline_script(xterm)),
                       ("/* FIT_JS */", inline_script(fit)),
                       ("/* HOST_JS */", inline_script(host)), ("/* MODULES */", data),
                       ("/* PAGE_JS */", inline_script(script))):
        assert page.count(mark) == 1, mark
        page = page.replace(mark, text)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
