"""The page's OpenGL layer (platform/web/gl/) in headless Chromium:
  - each OpenGL call and state the intro uses, drawn once (tests/web/glcases), matches the
    same case drawn natively by Mesa, on a 1x screen and on a 2x one (where the layer draws at
    twice the pixels and reads back the picture's, whose edges may fall a pixel over); calls the layer does not take are errors it
    reports, and a lost context makes no call throw;
  - the intro's page reaches WebGL only through the layer, and its size;
  - the main thread's time per frame of the intro's page (from the animation frame's start to
    the swap) at 800 x 600 on a 1x and a 2x screen, printed; with --compare-page, of a second
    build of the page too, back to back.
usage: gl_layer_test.py --cases-native gl_cases --web-build DIR --page out/web --work DIR
                        [--compare-page DIR]
The cases' page is built in the web build's folder (target gl_cases) first."""
import argparse
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402
import pngio  # noqa: E402

CASE_WIDTH, CASE_HEIGHT = 90, 66
CHANNEL_TOLERANCE = 8          # a pixel differs when a channel differs by more than this
MOST_DIFFERING_PIXELS = 0.01   # of a case's pixels: edges may fall either way
UNKNOWN_CALLS = 6              # the calls gl_cases makes that the layer does not take
MOST_GZIPPED_BYTES = 100_000    # the hosted page's wasm and js together
FRAME_SECONDS = 4
FRAME_ROUNDS = 3
SCALES = (1, 2)                # device pixel ratios the cases and the frames are run at

args = None


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and int(depth) == 255
    return int(width), int(height), pixels


def differences(a, b, reach=0):
    """Pixels where some channel differs by more than the tolerance, and the largest difference.
    With a reach, a pixel of a differs only where it also differs so from every pixel of b that
    far from it: an edge may fall a pixel over, read from a finer buffer."""
    def apart(i, j):
        return max(abs(a[i] - b[j]), abs(a[i + 1] - b[j + 1]), abs(a[i + 2] - b[j + 2]))

    count, largest = 0, 0
    for i in range(0, len(a), 3):
        d = apart(i, i)
        largest = max(largest, d)
        if d > CHANNEL_TOLERANCE and reach:
            x, y = (i // 3) % CASE_WIDTH, (i // 3) // CASE_WIDTH
            d = min(apart(i, 3 * (ny * CASE_WIDTH + nx))
                    for ny in range(max(0, y - reach), min(CASE_HEIGHT, y + reach + 1))
                    for nx in range(max(0, x - reach), min(CASE_WIDTH, x + reach + 1)))
        count += d > CHANNEL_TOLERANCE
    return count, largest


def side_by_side(*images):
    row = CASE_WIDTH * 3
    return b"".join(b"".join(image[y * row:(y + 1) * row] for image in images) for y in range(CASE_HEIGHT))


def main_thread_frame_times(browser, folder, seconds, scale):
    """Milliseconds of each frame of the intro's page at 800 x 600 CSS pixels on a screen of that
    pixel ratio, from the animation frame's start to the swap, over a run of that many seconds."""
    server = PageServer(folder)
    page = browser.page()
    try:
        page.set_viewport(800, 600, scale=scale)
        page.call("Page.addScriptToEvaluateOnNewDocument", source="""
            window.quillFrameStart = null;
            const request = window.requestAnimationFrame.bind(window);
            window.requestAnimationFrame = (callback) => request((time) => {
                window.quillFrameStart = performance.now(); callback(time); });""")
        page.open(server.url + "index.html")
        page.wait_for("document.getElementById('box').open", what="the question")
        page.evaluate("""window.quillFrameTimes = []; (() => { const shown = Module.onFrame;
            Module.onFrame = () => { if (window.quillFrameStart !== null)
                window.quillFrameTimes.push(performance.now() - window.quillFrameStart);
              window.quillFrameStart = null; if (shown) shown(); }; })()""")
        seen = len(page.console)
        page.press("n", "KeyN", 78)
        page.wait_for("window.quillFrameTimes.length > 0", what="the first frame")
        time.sleep(seconds)
        times = page.evaluate("window.quillFrameTimes")
        errors = (page.evaluate("document.getElementById('canvas').getContext('webgl').getError()"),
                  layer_errors(page, seen))
        page.press("Escape", "Escape", 27)
        return times[1:], errors  # the first frame also made the textures
    finally:
        page.close()
        server.close()


def layer_errors(page, since=0):
    """What the layer said on the page's console, from the line numbered since on, of calls it
    does not take. (The console a page connects to may hold the tab's previous page's lines.)"""
    return [line for line in page.console[since:] if line.startswith("OpenGL layer: ")]


class GlLayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def test_cases_match_mesa(self):
        native = os.path.join(args.work, "native")
        os.makedirs(native, exist_ok=True)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1")
        subprocess.run([args.cases_native, native], env=env, check=True)
        folder = os.path.join(args.work, "page")
        os.makedirs(folder, exist_ok=True)
        for name in ("gl_cases.js", "gl_cases.wasm"):
            shutil.copy(os.path.join(args.web_build, "tests", "web", "glcases", name), folder)
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "glcases", "index.html"), folder)
        for scale in SCALES:
            with self.subTest(scale=scale):
                self.run_cases(native, folder, scale)

    def run_cases(self, native, folder, scale):
        server = PageServer(folder)
        page = self.browser.page()
        try:
            page.set_viewport(400, 300, scale=scale)
            seen = len(page.console)
            page.open(server.url + "index.html")
            page.wait_for("Module.quillCasesDone === true", what="the cases")
            context = "document.getElementById('canvas').getContext('webgl')"
            self.assertEqual(page.evaluate("[%s.drawingBufferWidth, %s.drawingBufferHeight]" % (context, context)),
                             [CASE_WIDTH * scale, CASE_HEIGHT * scale])
            names = page.evaluate("Object.keys(Module.quillCases)")
            self.assertEqual(sorted(names), sorted(n[:-4] for n in os.listdir(native) if n.endswith(".ppm")))
            for name in names:
                web = page.bytes_of("Module.quillCases[%s]" % repr(name))
                width, height, mesa = read_ppm(os.path.join(native, name + ".ppm"))
                self.assertEqual((width, height, len(web)), (CASE_WIDTH, CASE_HEIGHT, len(mesa)))
                count, largest = differences(web, mesa, 0 if scale == 1 else 1)
                print("%dx %-24s %4d pixels differ by more than %d/255 (largest difference %d)"
                      % (scale, name, count, CHANNEL_TOLERANCE, largest), file=sys.stderr)
                with self.subTest(case=name):
                    if count > MOST_DIFFERING_PIXELS * CASE_WIDTH * CASE_HEIGHT:
                        picture = os.path.join(args.work, "%s-%dx-mesa-web.png" % (name, scale))
                        pngio.write_rgb(picture, 2 * CASE_WIDTH, CASE_HEIGHT, side_by_side(mesa, web))
                        self.fail("%s differs from Mesa's in %d pixels: %s" % (name, count, picture))
            # Every case ran without a GL error; each call the layer does not take was one.
            self.assertEqual(page.evaluate("Module.quillProblems || []"), [])
            self.assertEqual(len(layer_errors(page, seen)), UNKNOWN_CALLS)
            # After the context is lost every call is harmless (WebGL ignores them).
            page.evaluate(context + ".getExtension('WEBGL_lose_context').loseContext()")
            page.evaluate("Module._RunGlCases()")
            self.assertTrue(page.evaluate(context + ".isContextLost()"))
        finally:
            page.close()
            server.close()

    def test_page_reaches_webgl_only_through_the_layer(self):
        with open(os.path.join(args.page, "quillarion.js")) as f:
            script = f.read()
        # A GL call the layer lacks would link Emscripten's own binding of it (_glEnable, say)
        # instead of the layer's use of it (_emscripten_glEnable).
        self.assertEqual(sorted(set(re.findall(r"\b_gl[A-Z]\w*", script))), [])
        self.assertIn("_emscripten_glDrawArrays", script)
        self.assertNotIn("GLImmediate", script, "the legacy GL emulation is linked")
        total = 0
        for name in ("quillarion.wasm", "quillarion.js"):
            with open(os.path.join(args.page, name), "rb") as f:
                total += len(gzip.compress(f.read(), 9))
        print("the page's wasm and js: %d bytes gzipped" % total, file=sys.stderr)
        self.assertLessEqual(total, MOST_GZIPPED_BYTES)

    def test_main_thread_time_per_frame(self):
        pages = [("this page", args.page)] + ([("compared page", args.compare_page)] if args.compare_page else [])
        # Turn about, so that the machine's other work falls on both pages and scales alike.
        runs = [(what, folder, scale) for scale in SCALES for what, folder in pages]
        times = {(what, scale): [] for what, _, scale in runs}
        for _ in range(FRAME_ROUNDS):
            for what, folder, scale in runs:
                run, (webgl_error, layer_errors) = main_thread_frame_times(self.browser, folder, FRAME_SECONDS, scale)
                self.assertGreater(len(run), 10, "too few frames")
                self.assertEqual((webgl_error, layer_errors), (0, []), "a GL call failed")
                times[what, scale] += run
        for scale in SCALES:
            medians = []
            for what, _ in pages:
                t = times[what, scale]
                medians.append(statistics.median(t))
                print("%s at %dx: %d frames, main thread per frame: median %.2f ms, mean %.2f ms, "
                      "90th percentile %.2f ms" % (what, scale, len(t), medians[-1], statistics.mean(t),
                                                   statistics.quantiles(t, n=10)[-1]), file=sys.stderr)
            if len(medians) == 2:
                print("at %dx: compared page's median / this page's: %.2f" % (scale, medians[1] / medians[0]),
                      file=sys.stderr)


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases-native", required=True, help="the native gl_cases program")
    parser.add_argument("--web-build", required=True, help="the web build's folder, where gl_cases is built")
    parser.add_argument("--page", required=True, help="the folder of the intro's index.html")
    parser.add_argument("--work", required=True, help="a folder for the native cases' pictures")
    parser.add_argument("--compare-page", help="another build of the intro's page, timed after this one")
    args, rest = parser.parse_known_args()
    os.makedirs(args.work, exist_ok=True)
    # Debian's emscripten runs its JavaScript tools on the system's node with Debian's modules.
    build = subprocess.run(["cmake", "--build", args.web_build, "--target", "gl_cases"],
                           env=dict(os.environ, NODE_PATH="/usr/share/nodejs"), capture_output=True, text=True)
    if build.returncode != 0:
        sys.exit("building gl_cases failed:\n" + build.stdout[-4000:] + build.stderr[-4000:])
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
