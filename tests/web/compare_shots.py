"""Screenshots of two builds of the intro's page on a 2x screen, side by side, cropped on the
object and on the text: the same frame (the intro's clock stood at one time) as each page
shows it, left the first page, right the second. For people to look at; it checks nothing.
usage: compare_shots.py --before out/web-main --after out/web --out out/compare [--at 3000]"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402
import pngio  # noqa: E402

SCALE = 2
WIDTH, HEIGHT = 800, 600
# Regions of the 800 x 600 picture (x, y, width, height) at 3 s into the intro.
CROPS = {"object": (290, 300, 200, 215), "text": (170, 232, 420, 68), "scroller": (455, 420, 330, 135)}

FRAME_MS = 40
# Runs the intro's clock FRAME_MS a frame up to the time given, where it stands.
CLOCK_SCRIPT = """
window.quillShown = 0;
window.Module = {onFrame: () => { quillShown++; },
                 quillClock: () => Math.min(%d, quillShown * %d)};
"""


def screenshot(browser, folder, at):
    """(width, height, RGB) of the canvas as the page shows it on the 2x screen."""
    server = PageServer(folder)
    page = browser.page()
    try:
        page.set_viewport(WIDTH, HEIGHT, scale=SCALE)
        page.add_init_script(CLOCK_SCRIPT % (at, FRAME_MS))
        page.open(server.url + "index.html")
        page.wait_for("document.getElementById('box').open", what="the question")
        page.press("n", "KeyN", 78)
        page.wait_for("quillShown > %d" % (at // FRAME_MS + 5), timeout=120, what="frames")
        return pngio.read_rgb(page.screenshot("#canvas"))
    finally:
        page.close()
        server.close()


def crop(picture, region):
    width, height, pixels = picture
    x, y, w, h = (round(v * width / WIDTH) for v in region)
    return w, h, b"".join(pixels[((y + row) * width + x) * 3:((y + row) * width + x + w) * 3] for row in range(h))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--before", required=True, help="the folder of one build's index.html (left)")
    parser.add_argument("--after", required=True, help="the folder of the other's (right)")
    parser.add_argument("--out", required=True, help="the folder for the PNG files")
    parser.add_argument("--at", type=int, default=3000, help="the intro's time of the frame, in ms")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    browser = Browser()
    try:
        pictures = [screenshot(browser, folder, args.at) for folder in (args.before, args.after)]
    finally:
        browser.close()
    for name, picture in zip(("before", "after"), pictures):
        path = os.path.join(args.out, "whole-%dx-%s.png" % (SCALE, name))
        pngio.write_rgb(path, *picture)
        print(path)
    for name, region in CROPS.items():
        (w, h, left), (_, _, right) = (crop(p, region) for p in pictures)
        gap = b"\x80\x80\x80" * 4
        rows = b"".join(left[r * w * 3:(r + 1) * w * 3] + gap + right[r * w * 3:(r + 1) * w * 3] for r in range(h))
        path = os.path.join(args.out, "%s-%dx-before-after.png" % (name, SCALE))
        pngio.write_rgb(path, 2 * w + 4, h, rows)
        print(path)


if __name__ == "__main__":
    main()
