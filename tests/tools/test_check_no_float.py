"""tools/check-no-float.sh on disassembly lines of each target, given to it by a
stand-in objdump and nm: what uses a floating-point or vector register or
routine is found, and ordinary integer code (branch targets whose addresses
look like register names among it) is not."""

import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "check-no-float.sh")

# (processor, a disassembled instruction or "calls NAME", found)
CASES = [
    ("x86_64", "movsd\t%xmm0,(%rax)", True),
    ("x86_64", "fldt\t0x10(%rsp)", True),
    ("x86_64", "vmovdqu\t%ymm1,(%rdi)", True),
    ("x86_64", "mov\t%fs:0x28,%rax", False),
    ("x86_64", "call\t0 <f>", False),
    ("i686", "fstpl\t(%esp)", True),
    ("aarch64", "fmov\ts0, w1", True),
    ("aarch64", "scvtf\td0, w0", True),
    ("aarch64", "ldr\tq0, [x1]", True),
    ("aarch64", "movi\tv0.2d, #0x0", True),
    ("aarch64", "str\td8, [sp, #16]", True),
    ("aarch64", "b.ls\td4 <f+0xd4>  // b.plast", False),
    ("aarch64", "cbz\tx0, b8 <f+0x38>", False),
    ("aarch64", "ldr\tw1, [x0, #8]", False),
    ("armv7l", "vldr\td8, [r3]", True),
    ("armv7l", "vmov\ts0, r1", True),
    ("armv7l", "b.n\td4 <f+0xd4>", False),
    ("armv7l", "ldr\tr3, [pc, #8]\t@ (24 <f+0x24>)", False),
    ("armv7l", "calls __aeabi_dadd", True),
    ("armv7l", "calls __aeabi_uidiv", False),
    ("s390x", "ld\t%f2,0(%r5)", True),
    ("s390x", "lg\t%r1,0(%r2)", False),
    ("s390x", "calls __adddf3", True),
    ("s390x", "calls sqrt", True),
]


class Patterns(unittest.TestCase):
    def test_each_target_finds_floating_point_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as d:
            objdump = os.path.join(d, "objdump")
            nm = os.path.join(d, "nm")
            with open(objdump, "w") as f:
                f.write('#!/bin/sh\nprintf "\\n0000000000000000 <f>:\\n%s\\n" "$INSN"\n')
            with open(nm, "w") as f:
                f.write('#!/bin/sh\n[ -n "$CALL" ] && printf "                 U %s\\n" "$CALL"\nexit 0\n')
            os.chmod(objdump, 0o755)
            os.chmod(nm, 0o755)
            for processor, line, found in CASES:
                call = line[len("calls "):] if line.startswith("calls ") else ""
                insn = "" if call else "   8:\t" + line
                with self.subTest(processor=processor, line=line):
                    p = subprocess.run(["bash", CHECK, processor, objdump], capture_output=True, text=True,
                                       env=dict(os.environ, OBJDUMP=objdump, NM=nm, INSN=insn, CALL=call),
                                       timeout=20)
                    self.assertEqual(p.returncode, 1 if found else 0, p.stdout + p.stderr)

    def test_an_unreadable_file_fails(self):
        p = subprocess.run(["bash", CHECK, "x86_64", "/nonexistent.o"], capture_output=True, timeout=20)
        self.assertNotEqual(p.returncode, 0)
        self.assertNotIn(b"no floating point", p.stdout)


if __name__ == "__main__":
    unittest.main()
