"""The browser drivers (browser.py, firefox.py) against a small page of our own,
driver_fixture.html, in each engine: pages open from file:// and http://, trusted input reaches
the page as a person's would, init scripts run first, the viewport, screenshots, WebGL, a page
hidden behind another tab and back, and a closed browser leaves nothing behind.
usage: driver_test.py [--engines chromium,firefox]"""
import argparse
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import ENGINES, PageError, PageServer, make_browser  # noqa: E402
import pngio  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = "driver_fixture.html"
AUDIO_SECONDS = 20  # Firefox's sound output takes a second or two to start on a busy machine

# key, code, keyCode: as a US keyboard gives them.
KEYS = [
    ("n", "KeyN", 78), ("y", "KeyY", 89), ("x", "KeyX", 88), ("Enter", "Enter", 13), ("Escape", "Escape", 27),
    (" ", "Space", 32), ("ArrowLeft", "ArrowLeft", 37), ("ArrowUp", "ArrowUp", 38),
    ("ArrowRight", "ArrowRight", 39), ("ArrowDown", "ArrowDown", 40), ("PageUp", "PageUp", 33),
    ("PageDown", "PageDown", 34),
]


def group_alive(pid):
    """Whether any process is left in the process group the driver started under this id."""
    try:
        os.killpg(pid, 0)
    except ProcessLookupError:
        return False
    return True


class DriverTests:
    """The tests, for one engine (a subclass sets engine)."""
    engine = None

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(HERE)
        cls.browser = make_browser(cls.engine)
        cls.page = cls.browser.page()
        cls.file_url = "file://" + os.path.join(HERE, FIXTURE)
        cls.http_url = cls.server.url + FIXTURE

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.browser.close()
        cls.server.close()

    def tearDown(self):
        self.page.reset_viewport()

    def events(self, type_):
        return self.page.evaluate("events.filter(e => e.type === %r)" % type_)

    def test_opens_file_and_http_pages(self):
        self.assertEqual(self.browser.engine, self.engine)
        self.assertEqual(self.page.engine, self.engine)
        for url in (self.file_url, self.http_url):
            with self.subTest(url=url):
                self.page.open(url)
                self.assertEqual(self.page.evaluate("[location.href, document.readyState, document.title]"),
                                 [url, "complete", "driver fixture"])

    def test_evaluate_gives_json_values_and_page_errors(self):
        self.page.open(self.http_url)
        cases = [
            ("1 + 1", 2),
            ("'a' + 'b'", "ab"),
            ("[1, null, {a: [true, 'x'], b: {}}]", [1, None, {"a": [True, "x"], "b": {}}]),
            ("undefined", None),
            ("[0 / 0, -1 / 0, 2 ** 53]", [None, None, 2 ** 53]),
            ("let t = 3; t * 2", 6),  # a script, not only an expression
        ]
        for expression, value in cases:
            with self.subTest(expression=expression):
                self.assertEqual(self.page.evaluate(expression), value)
        self.assertEqual(self.page.evaluate("new Promise(r => setTimeout(() => r(42), 50))", await_promise=True), 42)
        self.assertEqual(self.page.bytes_of("new Uint8Array([0, 1, 254, 255])"), b"\x00\x01\xfe\xff")
        with self.assertRaisesRegex(PageError, "thrown by the page"):
            self.page.evaluate("throw new Error('thrown by the page')")
        with self.assertRaisesRegex(PageError, "rejected by the page"):
            self.page.evaluate("Promise.reject(new Error('rejected by the page'))", await_promise=True)
        with self.assertRaisesRegex(PageError, "no element matches"):
            self.page.click("#missing")

    def test_console_lines_reach_the_timeout_message(self):
        self.page.open(self.http_url)
        self.page.evaluate("console.log('hello', 3); setTimeout(() => { throw new Error('uncaught here'); }, 0)")
        self.page.evaluate("new Promise(r => setTimeout(r, 100))", await_promise=True)
        self.assertIn("hello 3", self.page.console)
        self.assertTrue(any(line.startswith("exception: ") and "uncaught here" in line for line in self.page.console),
                        self.page.console)
        self.page.evaluate("console.log('last words')")
        with self.assertRaisesRegex(AssertionError, "(?s)the impossible.*last words"):
            self.page.wait_for("false", timeout=0.2, what="the impossible")

    def test_click_is_a_trusted_gesture_that_lets_sound_start(self):
        self.page.open(self.http_url)
        self.page.evaluate("window.early = new AudioContext()")
        self.assertFalse(self.page.evaluate("navigator.userActivation.hasBeenActive"))
        self.page.click("#target")
        clicks = self.events("click")
        self.assertEqual(clicks, [{"type": "click", "isTrusted": True, "active": True}])
        self.assertEqual([e["pointerType"] for e in self.events("pointerdown")], ["mouse"])
        self.page.wait_for("audio.state === 'running'", timeout=AUDIO_SECONDS,
                           what="the AudioContext made in the click to run")
        # Sound plays by now, yet the context made before the gesture was not let start.
        self.assertEqual(self.page.evaluate("early.state"), "suspended")

    def test_keys_are_trusted_and_escape_is_no_gesture(self):
        self.page.open(self.http_url)
        self.page.press("Escape", "Escape", 27)
        self.assertFalse(self.page.evaluate("navigator.userActivation.hasBeenActive"))
        self.page.press("n", "KeyN", 78)
        self.assertTrue(self.page.evaluate("navigator.userActivation.hasBeenActive"))
        for key, code, key_code in KEYS:
            with self.subTest(key=key):
                self.page.evaluate("events.length = 0")
                self.page.press(key, code, key_code)
                self.assertEqual(self.page.evaluate("events"),
                                 [{"type": kind, "isTrusted": True, "key": key, "code": code, "keyCode": key_code}
                                  for kind in ("keydown", "keyup")])

    def test_page_has_the_focus_and_escape_leaves_full_screen(self):
        # As on a visitor's screen: the page in front has the focus, so a click may take it to
        # full screen; the browser takes Escape there to leave it, and the page never sees that key.
        self.page.open(self.http_url)
        self.assertTrue(self.page.evaluate("document.hasFocus()"))
        self.page.evaluate("target.onclick = () => document.documentElement.requestFullscreen()")
        self.page.click("#target")
        self.page.wait_for("document.fullscreenElement !== null", what="full screen")
        self.page.press("Escape", "Escape", 27)
        self.page.wait_for("document.fullscreenElement === null", what="full screen to end")
        self.assertEqual(self.events("keydown"), [])

    def test_tap_is_a_trusted_touch(self):
        self.page.open(self.http_url)
        self.page.tap("#target")
        self.assertEqual([(e["pointerType"], e["isTrusted"]) for e in self.events("pointerdown")],
                         [("touch", True)])
        self.assertEqual([e["isTrusted"] for e in self.events("touchend")], [True])
        self.assertEqual(self.events("click"), [{"type": "click", "isTrusted": True, "active": True}])
        self.page.evaluate("events.length = 0")
        self.page.tap_at(5, 5)  # outside the target
        self.assertEqual(self.page.evaluate("events"), [])

    def test_init_script_runs_before_the_page_and_can_be_removed(self):
        identifier = self.page.add_init_script("var initScriptMark = 'set';")
        try:
            for url in (self.file_url, self.http_url):
                self.page.open(url)
                self.assertTrue(self.page.evaluate("sawInitScript"), url)
        finally:
            self.page.remove_init_script(identifier)
        self.page.open(self.http_url)
        self.assertFalse(self.page.evaluate("sawInitScript"))

    def test_phone_viewport(self):
        self.page.set_viewport(390, 844, scale=3, mobile=True)
        self.page.open(self.http_url)
        self.assertEqual(self.page.evaluate("[innerWidth, innerHeight, devicePixelRatio]"), [390, 844, 3])
        width, height, _ = pngio.read_rgb(self.page.screenshot("#swatch"))
        self.assertEqual((width, height), (3 * 120, 3 * 80))
        self.assertFalse(self.page.evaluate("matchMedia('(pointer: coarse)').matches"))
        self.page.set_viewport(390, 844, scale=3, mobile=True, touch=True)
        self.page.open(self.http_url)
        self.assertEqual(self.page.evaluate("[matchMedia('(pointer: coarse)').matches, 'ontouchstart' in window]"),
                         [True, True])
        self.page.reset_viewport()
        self.page.open(self.http_url)
        self.assertEqual(self.page.evaluate("[innerWidth, devicePixelRatio, matchMedia('(pointer: coarse)').matches]"),
                         [1000, 1, False])

    def test_screenshots(self):
        self.page.open(self.http_url)
        data = self.page.screenshot("#swatch")
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height, pixels = pngio.read_rgb(data)
        self.assertEqual((width, height), (120, 80))
        self.assertEqual(set(pixels[i:i + 3] for i in range(0, len(pixels), 3)), {b"\x00\x00\xff"})
        width, height, pixels = pngio.read_rgb(self.page.screenshot())
        self.assertEqual([width, height], self.page.evaluate("[innerWidth, innerHeight]"))
        at = (70 * width + 120) * 3  # inside the red target
        self.assertEqual(pixels[at:at + 3], b"\xff\x00\x00")

    def test_webgl_draws_and_reads_back(self):
        self.page.open(self.http_url)
        colour = self.page.evaluate("""(() => {
            const gl = document.getElementById('gl').getContext('webgl');
            if (!gl) return null;
            gl.clearColor(0.2, 0.4, 0.6, 1);
            gl.clear(gl.COLOR_BUFFER_BIT);
            const pixel = new Uint8Array(4);
            gl.readPixels(10, 10, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return Array.from(pixel); })()""")
        self.assertEqual(colour, [51, 102, 153, 255])
        width, height, pixels = pngio.read_rgb(self.page.screenshot("#gl"))
        self.assertEqual((width, height), (64, 48))
        middle = (24 * 64 + 32) * 3
        self.assertEqual(pixels[middle:middle + 3], bytes([51, 102, 153]))

    def test_hidden_page_and_back(self):
        self.page.open(self.http_url)
        self.page.evaluate("window.seen = []; document.addEventListener('visibilitychange',"
                           " () => seen.push(document.visibilityState))")
        other = self.page.open_other_tab()
        self.page.close_other_tab(other)
        self.assertEqual(self.page.evaluate("seen"), ["hidden", "visible"])

    def test_touch_screen_browser_with_sound_allowed_and_close(self):
        browser = make_browser(self.engine, autoplay_needs_gesture=False, touch_screen=True)
        try:
            page = browser.page()
            page.open(self.http_url)
            self.assertEqual(page.evaluate("[matchMedia('(pointer: coarse)').matches, navigator.maxTouchPoints > 0]"),
                             [True, True])
            page.evaluate("window.early = new AudioContext()")
            page.wait_for("early.state === 'running'", timeout=AUDIO_SECONDS, what="sound without a gesture")
            self.assertFalse(page.evaluate("navigator.userActivation.hasBeenActive"))
            processes = [browser.process.pid] + [p.pid for p in browser.helpers]
            profile = browser.profile
        finally:
            browser.close()
        self.assertEqual([pid for pid in processes if group_alive(pid)], [])
        self.assertFalse(os.path.exists(profile))
        browser.close()  # a second close does nothing


def run_engine(engine):
    case = type(engine.capitalize() + "DriverTest", (DriverTests, unittest.TestCase), {"engine": engine})
    globals()[case.__name__] = case
    return unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engines", default=",".join(ENGINES))
    args = parser.parse_args()
    engines = args.engines.split(",")
    for engine in engines:
        if engine not in ENGINES:
            parser.error("unknown engine %r" % engine)
    started = time.time()
    if len(engines) == 1:
        ok = run_engine(engines[0]).wasSuccessful()
    else:
        # One process per engine, side by side: most of the time goes to starting browsers.
        runs = [subprocess.Popen([sys.executable, os.path.abspath(__file__), "--engines", engine],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT) for engine in engines]
        ok = True
        try:
            for run in runs:
                sys.stdout.write(run.communicate()[0].decode("utf-8", "replace"))
                ok = run.returncode == 0 and ok
        finally:
            for run in runs:  # stopped early (SIGTERM): each closes its browsers on SIGTERM
                if run.poll() is None:
                    run.terminate()
                    run.wait()
    print("driver_test (%s): %.1f s" % (", ".join(engines), time.time() - started))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
