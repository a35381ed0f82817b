"""The intro's web page in headless Chromium (software WebGL), served on 127.0.0.1:
  - frames at fixed elapsed times match the native offscreen capture of the same times;
  - the 16-bit frames handed to Web Audio equal the offline render of the song, bit for bit,
    with no underrun;
  - a person's path: the question, No, a running intro, Escape and the end; Yes asks for
    full screen.
usage: page_test.py --page out/web --work DIR --capture quillarion-capture --xmrender xmrender
                    [--diff-picture OUT.png]
The native frames and the song's render are made in the work folder by the two tools."""
import argparse
import os
import subprocess
import sys
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, PageServer  # noqa: E402
import pngio  # noqa: E402

FRAME_TIMES = [0, 1000, 5000]
WIDTH, HEIGHT = 800, 600
CHANNEL_TOLERANCE = 8          # a pixel differs when a channel differs by more than this
MOST_DIFFERING_PIXELS = 0.005  # of all pixels
SOUND_SECONDS = 10
RENDER_SECONDS = 2 * SOUND_SECONDS  # more than the page plays in its run
LOGO_ROWS = (0, 220)           # the logo across the top
OBJECT_ROWS = (220, 550)       # the band of the metaball object and the scroller

args = None


def make_references():
    """The native capture of the frames and the offline render of the song, in the work folder."""
    os.makedirs(args.work, exist_ok=True)
    args.native_frames = os.path.join(args.work, "native")
    args.song = os.path.join(args.work, "song.wav")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1")
    subprocess.run([args.capture, "--at", ",".join(map(str, FRAME_TIMES)), "--out", args.native_frames],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([args.xmrender, "-o", args.song, "--seconds", str(RENDER_SECONDS)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def differing_pixels(a, b):
    """Count of pixels where some channel differs by more than the tolerance, and a picture:
    the page's frame beside the differences (white where beyond the tolerance)."""
    count = 0
    marks = bytearray(len(a))
    for i in range(0, len(a), 3):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
        if d > CHANNEL_TOLERANCE:
            count += 1
            marks[i:i + 3] = b"\xff\xff\xff"
        else:
            marks[i:i + 3] = bytes(min(255, 16 * d) for _ in range(3))
    return count, marks


def side_by_side(left, right):
    rows = []
    for y in range(HEIGHT):
        rows.append(left[y * WIDTH * 3:(y + 1) * WIDTH * 3] + right[y * WIDTH * 3:(y + 1) * WIDTH * 3])
    return b"".join(rows)


def rows_of(pixels, band):
    return pixels[band[0] * WIDTH * 3:band[1] * WIDTH * 3]


def first_sound(samples):
    """Index of the first frame (two samples) that is not silent."""
    for i in range(0, len(samples), 2):
        if samples[i] or samples[i + 1]:
            return i // 2
    return len(samples) // 2


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(args.page)
        cls.browser = Browser()
        cls.page = cls.browser.page()

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.browser.close()
        cls.server.close()

    def setUp(self):
        self.page_scripts = []

    def tearDown(self):
        for identifier in self.page_scripts:
            self.page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)

    def add_page_script(self, source):
        """Runs source first in every page this test opens."""
        self.page_scripts.append(self.page.call("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"])

    def open(self, query=""):
        self.page.open(self.server.url + "index.html" + query)
        self.page.wait_for("document.getElementById('box').open", what="the question")

    def canvas(self):
        width, height, pixels = pngio.read_rgb(self.page.screenshot("#canvas"))
        self.assertEqual((width, height), (WIDTH, HEIGHT))
        return pixels

    def test_frames_match_native_capture(self):
        self.open("?at=" + ",".join(map(str, FRAME_TIMES)))
        self.page.press("n", "KeyN", 78)
        self.page.wait_for("window.quillFrames.length === %d" % len(FRAME_TIMES), what="the frames")
        worst = None
        for i, at in enumerate(FRAME_TIMES):
            rgba = self.page.bytes_of("window.quillFrames[%d]" % i)
            web = bytes(b for j, b in enumerate(rgba) if j % 4 != 3)
            with open(os.path.join(args.native_frames, "frame-%06d.png" % i), "rb") as f:
                width, height, native = pngio.read_rgb(f.read())
            self.assertEqual((width, height), (WIDTH, HEIGHT))
            count, marks = differing_pixels(web, native)
            share = count / (WIDTH * HEIGHT)
            print("frame at %5d ms: %d pixels (%.3f %%) differ by more than %d/255"
                  % (at, count, 100 * share, CHANNEL_TOLERANCE), file=sys.stderr)
            if worst is None or count > worst[0]:
                worst = (count, web, marks, at)
            with self.subTest(at=at):
                self.assertLessEqual(share, MOST_DIFFERING_PIXELS)
        if args.diff_picture:
            pngio.write_rgb(args.diff_picture, 2 * WIDTH, HEIGHT, side_by_side(worst[1], worst[2]))
            print("largest difference (frame at %d ms; page | differences): %s"
                  % (worst[3], args.diff_picture), file=sys.stderr)

    def test_question_run_sound_and_end(self):
        self.open("?record=1")
        self.assertEqual(self.page.evaluate("document.getElementById('box-caption').textContent"), "Quillarion")
        self.assertEqual(self.page.evaluate("document.getElementById('box-text').textContent"), "Run in Fullscreen?")
        self.page.click("#box-no")  # the user's gesture that lets the audio start
        started = time.time()
        self.page.wait_for("window.quillFrameCount > 0", what="the first frame")
        frames_at_start = self.page.evaluate("window.quillFrameCount")

        time.sleep(1)
        first = self.canvas()
        time.sleep(1)
        second = self.canvas()
        moving, _ = differing_pixels(rows_of(first, OBJECT_ROWS), rows_of(second, OBJECT_ROWS))
        self.assertGreater(moving, 1000, "the object band does not change")
        logo = rows_of(second, LOGO_ROWS)
        self.assertGreater(sum(logo) / len(logo), 20, "the logo band is dark")
        self.assertEqual(self.page.evaluate("document.fullscreenElement"), None)
        self.assertEqual(self.page.evaluate("Module.ctx.getError()"), 0, "a GL call failed")

        time.sleep(max(0, SOUND_SECONDS - (time.time() - started)))
        seconds = time.time() - started
        frames = self.page.evaluate("window.quillFrameCount") - frames_at_start
        print("frame rate: %.1f frames per second over %.1f s" % (frames / seconds, seconds), file=sys.stderr)
        underruns, pulls = self.page.evaluate("[Module.quillAudio.underruns, Module.quillAudio.pulls]")
        played = self.page.bytes_of("""(() => { const c = window.quillRecording;
            const all = new Int16Array(c.reduce((n, x) => n + x.length, 0));
            let at = 0; for (const x of c) { all.set(x, at); at += x.length; }
            return new Uint8Array(all.buffer); })()""")
        with wave.open(args.song, "rb") as song:
            self.assertEqual((song.getnchannels(), song.getsampwidth(), song.getframerate()), (2, 2, 44100))
            rendered = song.readframes(song.getnframes())
        played_samples = memoryview(played).cast("h")
        rendered_samples = memoryview(rendered).cast("h")
        p, r = first_sound(played_samples), first_sound(rendered_samples)
        heard = played_samples[2 * p:]
        print("sound: %d pulls, %d underruns, %.2f s handed to Web Audio"
              % (pulls, underruns, len(played_samples) / 2 / 44100), file=sys.stderr)
        self.assertGreater(len(heard), 2 * 44100 * (SOUND_SECONDS - 2), "too little sound was played")
        self.assertLessEqual(len(heard), len(rendered_samples) - 2 * r, "the render is too short to compare")
        self.assertTrue(heard.tobytes() == rendered_samples[2 * r:2 * r + len(heard)].tobytes(),
                        "the page's sound differs from the offline render")
        self.assertEqual(underruns, 0)

        self.page.press("Escape", "Escape", 27)
        self.page.wait_for("window.quillEnded === true", what="the end")
        self.assertIn("ended", self.page.evaluate("document.getElementById('ended').innerText"))
        self.assertFalse(self.page.evaluate("document.getElementById('ended').hidden"))
        self.assertEqual(self.page.evaluate("Module.quillAudio.lastContext.state"), "closed")
        count = self.page.evaluate("window.quillFrameCount")
        still = self.canvas()
        time.sleep(0.5)
        self.assertEqual(self.page.evaluate("window.quillFrameCount"), count, "frames go on after the end")
        self.assertEqual(self.canvas(), still, "the canvas changes after the end")

    def test_without_webgl_the_error_box_ends_the_program(self):
        self.add_page_script("""
            const getContext = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function(kind) {
                return kind.startsWith('webgl') ? null : getContext.apply(this, arguments); };""")
        self.open()
        self.page.click("#box-no")
        self.page.wait_for("document.getElementById('box').open && "
                           "document.getElementById('box-caption').textContent === 'ERROR'", what="the error box")
        self.assertEqual(self.page.evaluate("document.getElementById('box-text').textContent"),
                         "Cannot initialize OpenGL!")
        self.page.click("#box-ok")
        self.page.wait_for("window.quillEnded === true", what="the end")
        self.assertEqual(self.page.evaluate("window.quillFrameCount"), 0)

    def test_yes_asks_for_full_screen(self):
        # Counts the page's requests for full screen, whether or not the headless browser grants them.
        self.add_page_script("""
            window.quillFullscreenAsks = 0;
            const request = HTMLCanvasElement.prototype.requestFullscreen;
            HTMLCanvasElement.prototype.requestFullscreen = function() {
                window.quillFullscreenAsks++; return request.apply(this, arguments); };""")
        self.open()
        self.page.click("#box-yes")
        self.page.wait_for("window.quillFrameCount > 10", what="the intro running")
        self.assertEqual(self.page.evaluate("window.quillFullscreenAsks"), 1)
        self.assertEqual(self.page.evaluate("getComputedStyle(Module.canvas).cursor"), "none")


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="the folder of index.html")
    parser.add_argument("--work", required=True, help="a folder for the native frames and the song's render")
    parser.add_argument("--capture", required=True, help="the native quillarion-capture")
    parser.add_argument("--xmrender", required=True, help="the native xmrender")
    parser.add_argument("--diff-picture", help="where to write the picture of the largest frame difference")
    args, rest = parser.parse_known_args()
    make_references()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
