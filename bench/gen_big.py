#!/usr/bin/env python3
"""Writes a large generated Qv program and its Lua twin for the compile,
load and run figures of bench/compare.

    bench/gen_big.py OUTDIR [LINES]     (LINES defaults to 20000)

OUTDIR/big.qv and OUTDIR/big.lua have exactly LINES lines each, line for
line the same program: variable declarations, comments and blank lines,
assignments, if/else, for loops, blocks called with a parameter and string
building, ending with one output line that the two must print alike.

The text depends only on LINES (a fixed 32-bit linear congruential
generator chooses the statements), so every run writes the same files.

Keeping the twins equal: every value stays small and non-negative where it
is compared (constants are small, sums are masked with & 1023), so Qv's
32-bit int and Lua's 64-bit integer never part ways.  Most code lines are
one operation: the engine's code page (error 47) must hold the program,
at about 30 bytes an operation.
"""

import os
import sys

NVARS = 80  # Lua allows 200 locals in a function
MAXBLOCKS = 150  # each block is a variable too: Qv allows 255 a block


class Lcg:
    def __init__(self, seed):
        self.x = seed & 0xFFFFFFFF

    def next(self, n):
        """A number in 0..n-1."""
        self.x = (self.x * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.x >> 8) % n


WORDS = ("total", "count", "edge", "level", "window", "filter", "sample",
         "phase", "gain", "limit", "offset", "marker", "channel", "buffer")


class Gen:
    def __init__(self, lines):
        self.r = Lcg(20000)
        self.lines = lines
        self.qv = []
        self.lua = []
        self.blocks = []  # names of the blocks defined so far

    def emit(self, depth, qv, lua):
        pad = "    " * depth
        self.qv.append(pad + qv if qv else "")
        self.lua.append(pad + lua if lua else "")

    def var(self):
        return "v%d" % self.r.next(NVARS)

    def comment(self, depth):
        w = [WORDS[self.r.next(len(WORDS))] for _ in range(1 + self.r.next(5))]
        text = "note %d: %s" % (len(self.qv) + 1, " ".join(w))
        self.emit(depth, "`` " + text, "-- " + text)

    def simple(self, depth, loopvar=False):
        """One line, one statement."""
        a, b, c = self.var(), self.var(), 1 + self.r.next(99)
        k = self.r.next(8 if loopvar else 7)
        if k == 0:
            self.emit(depth, "%s += %d;" % (a, c), "%s = %s + %d" % (a, a, c))
        elif k == 1:
            self.emit(depth, "%s = %s;" % (a, b), "%s = %s" % (a, b))
        elif k == 2:
            self.emit(depth, "%s &= 1023;" % a, "%s = %s & 1023" % (a, a))
        elif k == 3:
            self.emit(depth, "%s = ((%s + %d) & 1023);" % (a, b, c),
                      "%s = (%s + %d) & 1023" % (a, b, c))
        elif k == 4:
            self.emit(depth, "%s = %d;" % (a, c), "%s = %d" % (a, c))
        elif k == 5:
            self.emit(depth, "%s |= %d;" % (a, c & 15), "%s = %s | %d" % (a, a, c & 15))
        elif k == 6:
            self.emit(depth, "%s = (%s ^ %d);" % (a, b, c), "%s = %s ~ %d" % (a, b, c))
        else:
            self.emit(depth, "%s += i;" % a, "%s = %s + i" % (a, a))

    def cond(self):
        a, c = self.var(), self.r.next(1000)
        op = ("<", ">", "==", "!=")[self.r.next(4)]
        lua_op = "~=" if op == "!=" else op
        return "(%s %s %d)" % (a, op, c), "%s %s %d" % (a, lua_op, c)

    def if_unit(self, depth, loopvar):
        qc, lc = self.cond()
        self.emit(depth, "if %s {" % qc, "if %s then" % lc)
        for _ in range(1 + self.r.next(3)):
            self.simple(depth + 1, loopvar)
        if self.r.next(2):
            self.emit(depth, "} {", "else")
            for _ in range(1 + self.r.next(2)):
                self.simple(depth + 1, loopvar)
        self.emit(depth, "};", "end")

    def for_unit(self, depth):
        n = 2 + self.r.next(4)
        self.emit(depth, "for i 1 %d 1 {" % n, "for i = 1, %d do" % n)
        for _ in range(1 + self.r.next(4)):
            if self.r.next(4) == 0:
                self.if_unit(depth + 1, True)
            else:
                self.simple(depth + 1, True)
        self.emit(depth, "};", "end")

    def block_unit(self, depth):
        name = "b%d" % len(self.blocks)
        self.blocks.append(name)
        c = 1 + self.r.next(9)
        self.emit(depth, "block %s {" % name, "function %s(...)" % name)
        self.emit(depth + 1, "int p;", "local p")
        self.emit(depth + 1, "p = (par# 0);", "p = ...")
        if self.r.next(2):
            self.emit(depth + 1, "p = ((p * %d) & 1023);" % c, "p = (p * %d) & 1023" % c)
        else:
            self.emit(depth + 1, "p = ((p + %d) & 1023);" % c, "p = (p + %d) & 1023" % c)
        self.emit(depth + 1, "return p;", "return p")
        self.emit(depth, "};", "end")

    def call_unit(self, depth):
        b = self.blocks[self.r.next(len(self.blocks))]
        a, v = self.var(), self.var()
        self.emit(depth, "%s = (call %s %s);" % (a, b, v), "%s = %s(%s)" % (a, b, v))

    def str_unit(self, depth):
        a = self.var()
        self.emit(depth, 's = (concat "k" (str %s));' % a, 's = "k" .. %s' % a)
        self.emit(depth, "n += (length s);", "n = n + #s")

    def make(self):
        head = "Generated by bench/gen_big.py: %d lines of varied statements" % self.lines
        self.emit(0, "`` " + head, "-- " + head)
        for k in range(NVARS):
            self.emit(0, "int v%d %d;" % (k, k), "local v%d = %d" % (k, k))
        self.emit(0, "int i;", "local i")
        self.emit(0, 'str s "";', 'local s = ""')
        self.emit(0, "int n 0;", "local n = 0")
        self.emit(0, "int t 0;", "local t = 0")
        tail = NVARS + 2
        while True:
            left = self.lines - tail - len(self.qv)
            if left == 0:
                break
            k = self.r.next(100)
            if left < 40 or k < 66:
                self.comment(0)
            elif k < 71:
                self.emit(0, "", "")
            elif k < 84:
                self.simple(0)
            elif k < 88:
                self.if_unit(0, False)
            elif k < 92:
                self.for_unit(0)
            elif k < 94 and len(self.blocks) < MAXBLOCKS:
                self.block_unit(0)
            elif k < 97 and self.blocks:
                self.call_unit(0)
            else:
                self.str_unit(0)
        self.emit(0, "`` the sum of every variable", "-- the sum of every variable")
        for k in range(NVARS):
            self.emit(0, "t += v%d;" % k, "t = t + v%d" % k)
        self.emit(0, 'stdout "big " (str t) " " (str n) " " s "\\n";',
                  'print("big " .. t .. " " .. n .. " " .. s)')
        assert len(self.qv) == len(self.lua) == self.lines


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: gen_big.py OUTDIR [LINES]")
    out = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) == 3 else 20000
    g = Gen(lines)
    g.make()
    os.makedirs(out, exist_ok=True)
    for name, text in (("big.qv", g.qv), ("big.lua", g.lua)):
        with open(os.path.join(out, name), "w", newline="\n") as f:
            f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
