"""Compares the logo band of a screenshot of the running intro with a frame the capture tool
rendered: the band above the upper bar line holds only the logo, which does not move, so a
picture that is whole and unscaled shows it as the frame does.
Usage: logo_band_matches.py SCREEN.xwd FRAME.png BORDER   (BORDER: the window's border width,
the client's offset from the screen's corner)"""
import importlib.util
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


xwd = load("xwd", os.path.join(here, "..", "support", "xwd_to_png.py"))
pngio = load("pngio", os.path.join(here, "..", "web", "pngio.py"))

BAND_ROWS = 218  # the logo's rows: the upper bar line is at 220
WIDTH = 800
FAR = 24  # a channel this far apart is a different pixel, not Mesa's rounding


def main():
    screen_width, _, screen = xwd.read_xwd(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        frame_width, _, frame = pngio.read_rgb(f.read())
    border = int(sys.argv[3])
    far = total = difference = 0
    for y in range(BAND_ROWS):
        shown = screen[y + border]
        drawn = frame[y * frame_width * 3:(y + 1) * frame_width * 3]
        for x in range(WIDTH):
            a = shown[(x + border) * 3:(x + border) * 3 + 3]
            b = drawn[x * 3:x * 3 + 3]
            d = max(abs(a[c] - b[c]) for c in range(3))
            difference += d
            far += d > FAR
            total += 1
    mean = difference / total
    print(f"logo band against the captured frame: mean difference {mean:.2f}/255, "
          f"{100 * far / total:.2f} % of pixels more than {FAR}/255 apart")
    return 0 if mean < 4 and far / total < 0.02 else 1


sys.exit(main())
