#!/usr/bin/env python3
"""Tells whether a rectangle changed between two screen dumps (xwd): exits 0 when any of its
pixels differ, 1 when it is the same in both (a frozen frame there).
Usage: frame_changes.py A.xwd B.xwd X0 Y0 X1 Y1   (X1, Y1 exclusive)"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_to_png import read_xwd  # noqa: E402


def main():
    _, _, a = read_xwd(sys.argv[1])
    _, _, b = read_xwd(sys.argv[2])
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    changed = sum(a[y][x0 * 3:x1 * 3] != b[y][x0 * 3:x1 * 3] for y in range(y0, y1))
    print(f"rows changed in ({x0}, {y0})-({x1}, {y1}): {changed} of {y1 - y0}")
    return 0 if changed else 1


if __name__ == '__main__':
    sys.exit(main())
