#!/usr/bin/env python3
"""The source line of a code location in a WebAssembly module of the web
build, as addr2line prints it:

    tools/wasm-addr2line.py -e build/web/elapsed.wasm ADDRESS...

ADDRESS is a hexadecimal byte offset in the module's code section; for a
report "Runtime error NNN at SSSS:OOOO" ask for SSSS * 16 + OOOO - 1 (the byte
before the return point lies in the call). It reads the module's DWARF line
table with llvm-dwarfdump. addr2line and llvm-symbolizer themselves go wrong
on these modules: the C library's code that the linker dropped keeps its debug
information at address 0, and its units then claim the program's addresses.
Here a line sequence that starts at 0 is such dropped code and is skipped
(the code section's first byte is the function count, never code).
"""

import argparse
import re
import shutil
import subprocess
import sys

ROW = re.compile(r"^0x([0-9a-f]+)\s+(\d+)\s+\d+\s+(\d+)\s.*?(end_sequence)?\s*$")


def dwarfdump():
    for name in ("llvm-dwarfdump-14", "llvm-dwarfdump"):
        if shutil.which(name):
            return name
    sys.exit("wasm-addr2line: llvm-dwarfdump is not installed")


def sequences(module):
    """(start, end, [(address, path, line)]) for every line sequence."""
    out = subprocess.run([dwarfdump(), "--debug-line", module], capture_output=True, text=True,
                         check=True).stdout
    dirs, files, rows, found = {}, {}, [], []
    name = None
    for text in out.splitlines():
        if text.startswith("debug_line["):
            dirs, files = {}, {}
        elif m := re.match(r'include_directories\[\s*(\d+)\] = "(.*)"', text):
            dirs[int(m.group(1))] = m.group(2)
        elif m := re.match(r"file_names\[\s*(\d+)\]:", text):
            index = int(m.group(1))
        elif m := re.match(r'\s+name: "(.*)"', text):
            name = m.group(1)
        elif m := re.match(r"\s+dir_index: (\d+)", text):
            d = dirs.get(int(m.group(1)))
            files[index] = name if d is None or name.startswith("/") else f"{d}/{name}"
        elif m := ROW.match(text):
            address, line, file = int(m.group(1), 16), int(m.group(2)), int(m.group(3))
            rows.append((address, files.get(file, "??"), line))
            if m.group(4):
                found.append((rows[0][0], address, rows))
                rows = []
    return found


def lookup(seqs, address):
    best = None
    for start, end, rows in seqs:
        if start == 0 or not start <= address < end:
            continue
        for row in rows:
            if row[0] <= address and (best is None or row[0] >= best[0]):
                best = row
    return f"{best[1]}:{best[2]}" if best else "??:0"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-e", "--exe", required=True, help="the module (.wasm)")
    parser.add_argument("addresses", nargs="+", help="hexadecimal offsets in the code section")
    args = parser.parse_args()
    seqs = sequences(args.exe)
    for a in args.addresses:
        print(lookup(seqs, int(a, 16)))


if __name__ == "__main__":
    main()
