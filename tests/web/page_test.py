"""The intro's web page in a headless browser (Chromium or Firefox, software WebGL), opened as a
visitor opens it: the single file from file://, the hosted files from a server on 127.0.0.1.
  - frames at fixed elapsed times match the native offscreen capture of the same times;
  - the sound the audio worklet outputs equals the offline render of the song after the
    conversion to float, bit for bit, with no underrun through a stalled and a hidden page;
  - the question answers to Y, N, Return (wherever the focus is), Escape and a tap, and to
    nothing else; after Yes, Escape ends the intro in full screen, at once where the page may
    keep that key, else at the second press, with a word from the page;
  - the picture fits a phone's screen at 4:3, upright and sideways, with an end control;
  - the sound hint, and the gesture that starts the sound doing only that;
  - every failure says so in the page; the error box closes to a click, Return and Escape.
The page carries no test hooks: the tests bring theirs as scripts run before the page's own, and
a test holds what the page shares (its globals, the properties of Module) to the page's own list.
usage: page_test.py --engine chromium|firefox --page out/web --work DIR --capture quillarion-capture
                    --xmrender xmrender [--shots DIR] [--diff-picture OUT.png] [unittest args]"""
import argparse
import array
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import PageServer, make_browser  # noqa: E402
import pngio  # noqa: E402

FRAME_TIMES = [0, 1000, 5000]
WIDTH, HEIGHT = 800, 600
CHANNEL_TOLERANCE = 8          # a pixel differs when a channel differs by more than this
MOST_DIFFERING_PIXELS = 0.005  # of all pixels
MOST_DIFFERING_PIXELS_AT_2X = 0.03  # where edges and outlines fall on finer pixels
SOUND_SECONDS = 10
RENDER_SECONDS = 2 * SOUND_SECONDS + 10  # more than the page plays in its run
RATE = 44100
LOGO_ROWS = (0, 220)           # the logo across the top
OBJECT_ROWS = (220, 550)       # the band of the metaball object and the scroller

args = None

# Counts the frames the program shows, and with TIMES set, stands the intro's clock at those
# elapsed milliseconds, one frame each, keeping each frame's pixels (RGBA rows, top row first).
FRAMES_SCRIPT = """
window.quillTest = {frames: 0, pictures: [], fullscreenAsks: 0};
(() => {
    const times = %s;
    let now = 0, started = false;
    window.Module = {
        onFrame: () => {
            quillTest.frames++;
            if (!times || quillTest.pictures.length === times.length) return;
            const gl = document.getElementById('canvas').getContext('webgl');
            const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
            const pixels = new Uint8Array(w * h * 4);
            gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            const rows = new Uint8Array(pixels.length);
            for (let y = 0; y < h; y++) rows.set(pixels.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
            quillTest.pictures.push(rows);
            now = times[quillTest.pictures.length] ?? now;
        },
    };
    if (times) {
        Module.quillClock = () => {
            if (!started) { started = true; now = times[0]; return 0; }
            return now;
        };
    }
    const request = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function() {
        quillTest.fullscreenAsks++;
        return request.apply(this, arguments);
    };
})();
"""

# What the page does not say and a test asks: the page's audio context (the last one it made) and
# what its audio worklet reports (frames played, underruns); each element the page shows (its id
# and words, in quillShown, as it is shown); and the keys the page keeps in full screen
# (quillLocks, once the browser has granted them).
TAP_SCRIPT = """
window.quillAudio = {context: null, played: 0, underruns: 0};
window.quillShown = [];
window.quillLocks = [];
(() => {
    window.AudioContext = new Proxy(AudioContext, {
        construct: (type, args) => quillAudio.context = Reflect.construct(type, args),
    });
    if (window.AudioWorkletNode) {  // not in a document that is no secure context (about:blank)
        window.AudioWorkletNode = new Proxy(AudioWorkletNode, {
            construct: (type, args) => {
                const node = Reflect.construct(type, args);
                if (args[1] === 'quill-audio')
                    node.port.addEventListener('message', (e) => Object.assign(quillAudio, e.data));
                return node;
            },
        });
    }
    new MutationObserver((changes) => {
        for (const change of changes)
            if (!change.target.hidden)
                quillShown.push([change.target.id, change.target.textContent]);
    }).observe(document, {attributes: true, attributeFilter: ['hidden'], subtree: true});
    if (navigator.keyboard && navigator.keyboard.lock) {
        const lock = navigator.keyboard.lock;
        navigator.keyboard.lock = function(keys) {
            return lock.apply(this, arguments).then((result) => { quillLocks.push(keys); return result; });
        };
    }
})();
"""

# The window's own names before the page's scripts run (taken after the test's), before the
# program's script (the page adds it), and right after it: the single file's program runs its
# script there and then. Module's names before the program's script, too.
GLOBALS_SCRIPT = """
window.quillGlobals = {};
(() => {
    const names = () => Object.getOwnPropertyNames(window);
    quillGlobals.before = names();
    const append = Node.prototype.appendChild;
    Node.prototype.appendChild = function(node) {
        if (node.tagName !== 'SCRIPT' || quillGlobals.page)
            return append.call(this, node);
        quillGlobals.page = names();
        quillGlobals.module = Object.keys(window.Module || {});
        const result = append.call(this, node);
        quillGlobals.program = names();
        return result;
    };
})();
"""

# Puts a recorder between the page's audio output node and the speakers: an audio worklet of the
# test's own that passes its input on unchanged and posts a copy of every block to the page.
RECORDER_SCRIPT = """
(() => {
    const source = `registerProcessor('quill-test-recorder', class extends AudioWorkletProcessor {
        process(inputs, outputs) {
            const input = inputs[0], output = outputs[0];
            if (input.length === 2) {
                output[0].set(input[0]);
                output[1].set(input[1]);
                this.port.postMessage([input[0].slice(), input[1].slice()]);
            }
            return true;
        }
    });`;
    const url = 'data:text/javascript,' + encodeURIComponent(source);
    const recorded = window.quillRecorded = {left: [], right: [], blocks: 0};
    const addModule = AudioWorklet.prototype.addModule;
    AudioWorklet.prototype.addModule = function() {
        return addModule.apply(this, arguments).then(() => addModule.call(this, url));
    };
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function(destination) {
        if (destination instanceof AudioDestinationNode && this instanceof AudioWorkletNode && !this.quillRecorder) {
            const recorder = new AudioWorkletNode(this.context, 'quill-test-recorder', {
                numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
                channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'discrete'});
            recorder.port.onmessage = (e) => {
                recorded.left.push(e.data[0]);
                recorded.right.push(e.data[1]);
                recorded.blocks++;
            };
            this.quillRecorder = recorder;
            connect.call(this, recorder);
            return connect.call(recorder, destination);
        }
        return connect.apply(this, arguments);
    };
    // What became of the keys the intro may not let scroll the page.
    window.quillKeys = [];
    // (read once the event is through, after the page's own listeners)
    window.addEventListener('keydown', (e) => setTimeout(() => quillKeys.push([e.key, e.defaultPrevented])));
})();
"""

NO_WEBGL_SCRIPT = """
const getContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function(kind) {
    return String(kind).includes('webgl') ? null : getContext.apply(this, arguments);
};
"""

NO_WASM_SCRIPT = "delete window.WebAssembly;"


BUFFER_SIZE = "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"

# The drawing buffer's pixels, the device pixels of the canvas's box, and the pixel ratio.
COVERAGE = """(() => { const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    const gl = c.getContext('webgl'), d = devicePixelRatio;
    return [gl.drawingBufferWidth * gl.drawingBufferHeight, r.width * d * r.height * d, d]; })()"""

# Visible: laid out with a size, not hidden by the page.
VISIBLE = """(() => { const e = document.querySelector(%s);
    if (!e || e.hidden) return false; const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden'; })()"""

KEYS = {"y": ("y", "KeyY", 89), "n": ("n", "KeyN", 78), "x": ("x", "KeyX", 88),
        "Enter": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27), " ": (" ", "Space", 32),
        "ArrowDown": ("ArrowDown", "ArrowDown", 40), "PageDown": ("PageDown", "PageDown", 34),
        "Tab": ("Tab", "Tab", 9)}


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
    white where beyond the tolerance, grey by how much where within."""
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


def downscaled(rgba, width, scale):
    """RGB pixels of an RGBA picture (rows top first) that is scale times width across, each
    scale x scale block averaged to one pixel."""
    wide = width * scale
    rows = len(rgba) // (wide * 4)
    out = bytearray()
    for y in range(0, rows - scale + 1, scale):
        block_rows = [rgba[(y + r) * wide * 4:(y + r + 1) * wide * 4] for r in range(scale)]
        channels = []
        for c in range(3):
            parts = [row[c + 4 * dx::4 * scale] for row in block_rows for dx in range(scale)]
            channels.append([(sum(values) + len(parts) // 2) // len(parts) for values in zip(*parts)])
        out += bytes(v for pixel in zip(*channels) for v in pixel)
    return bytes(out)


def side_by_side(left, right, width, height):
    rows = []
    for y in range(height):
        rows.append(left[y * width * 3:(y + 1) * width * 3] + right[y * width * 3:(y + 1) * width * 3])
    return b"".join(rows)


def band_of(picture, rows):
    """The rows of the picture's band, scaled from the 600 rows of the intro to its height."""
    width, height, pixels = picture
    top, bottom = (round(r * height / HEIGHT) for r in rows)
    return pixels[top * width * 3:bottom * width * 3]


def rendered_song():
    """The offline render as float samples, the way the page converts them: left and right."""
    with wave.open(args.song, "rb") as song:
        assert (song.getnchannels(), song.getsampwidth(), song.getframerate()) == (2, 2, RATE)
        samples = array.array("h", song.readframes(song.getnframes()))
    return [v / 32768 for v in samples[0::2]], [v / 32768 for v in samples[1::2]]


def float32(values):
    return struct.pack("<%df" % len(values), *values)


def first_sound(left, right):
    for i, (a, b) in enumerate(zip(left, right)):
        if a or b:
            return i
    return len(left)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(args.page)
        cls.browser = make_browser(args.engine)
        cls.page = cls.browser.page()

    @classmethod
    def tearDownClass(cls):
        cls.page.close()
        cls.browser.close()
        cls.server.close()

    def setUp(self):
        self.scripts = []

    def tearDown(self):
        self.forget_scripts()
        self.page.reset_viewport()

    def forget_scripts(self):
        for identifier in self.scripts:
            self.page.remove_init_script(identifier)
        self.scripts = []

    def with_script(self, source):
        self.scripts.append(self.page.add_init_script(source))

    def file_url(self, name="quillarion.html"):
        return "file://" + os.path.abspath(os.path.join(args.page, name))

    def open(self, url, frame_times=None, recorder=False):
        """Opens the page with the test's hooks and waits for the question."""
        self.with_script(FRAMES_SCRIPT % json.dumps(frame_times))
        self.with_script(TAP_SCRIPT)
        if recorder:
            self.with_script(RECORDER_SCRIPT)
        self.page.open(url)
        self.wait_for_question()

    def wait_for_question(self):
        self.page.wait_for("document.getElementById('box').open", what="the question")
        self.assertEqual(self.page.evaluate("document.getElementById('box-caption').textContent"), "Quillarion")
        self.assertEqual(self.page.evaluate("document.getElementById('box-text').textContent"), "Run in Fullscreen?")

    def visible(self, selector):
        return self.page.evaluate(VISIBLE % json.dumps(selector))

    def wait_for_notice(self, text):
        self.page.wait_for(VISIBLE % json.dumps("#notice"), what="the page's notice")
        self.assertEqual(self.page.evaluate("document.getElementById('notice-text').textContent"), text)
        self.assertTrue(self.visible("#again"), "no way to start it again")
        self.assertFalse(self.visible("#status"), "the page still says it is loading")

    def texts(self):
        """The page's own texts, read from its script as the visitor would see them."""
        return self.page.evaluate("({noWasm: Texts.noWasm, fileBlocked: Texts.fileBlocked, noWebGL: Texts.noWebGL,"
                                  " contextLost: Texts.contextLost, ended: Texts.ended,"
                                  " missing: Texts.missing('quillarion.wasm')})")

    def picture(self):
        """The canvas as the page shows it: (width, height, RGB pixels)."""
        return pngio.read_rgb(self.page.screenshot("#canvas"))

    def shot(self, name):
        """Leaves a screenshot of the whole page for people to look at."""
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            with open(os.path.join(args.shots, "%s-%s.png" % (args.engine, name)), "wb") as f:
                f.write(self.page.screenshot())

    def frames(self):
        return self.page.evaluate("quillTest.frames")

    def assert_frames_stopped(self):
        count = self.frames()
        still = self.picture()
        time.sleep(0.5)
        self.assertEqual(self.frames(), count, "frames go on")
        self.assertEqual(self.picture(), still, "the picture changes")

    def test_frames_match_native_capture(self):
        # The hosted page from a server, at fixed elapsed times: at 800 x 600 on a 1x screen the
        # page's pixels are the native ones; on a 2x screen each 2 x 2 block of the drawing
        # buffer, averaged, is the native pixel but where an edge or a letter's outline crosses it.
        for scale, most in ((1, MOST_DIFFERING_PIXELS), (2, MOST_DIFFERING_PIXELS_AT_2X)):
            with self.subTest(scale=scale):
                self.page.set_viewport(WIDTH, HEIGHT, scale=scale)
                self.open(self.server.url + "index.html", frame_times=FRAME_TIMES)
                self.page.press(*KEYS["n"])
                self.page.wait_for("quillTest.pictures.length === %d" % len(FRAME_TIMES), what="the frames")
                self.assertEqual(self.page.evaluate(BUFFER_SIZE), [WIDTH * scale, HEIGHT * scale])
                self.compare_frames(scale, most)
                self.forget_scripts()

    def compare_frames(self, scale, most):
        worst = None
        for i, at in enumerate(FRAME_TIMES):
            web = downscaled(self.page.bytes_of("quillTest.pictures[%d]" % i), WIDTH, scale)
            with open(os.path.join(args.native_frames, "frame-%06d.png" % i), "rb") as f:
                width, height, native = pngio.read_rgb(f.read())
            self.assertEqual((width, height, len(web)), (WIDTH, HEIGHT, len(native)))
            count, marks = differing_pixels(web, native)
            share = count / (WIDTH * HEIGHT)
            print("%s: %dx: frame at %5d ms: %d pixels (%.3f %%) differ by more than %d/255"
                  % (args.engine, scale, at, count, 100 * share, CHANNEL_TOLERANCE), file=sys.stderr)
            if worst is None or count > worst[0]:
                worst = (count, web, marks, at)
            with self.subTest(at=at):
                self.assertLessEqual(share, most)
        if args.diff_picture:
            path = args.diff_picture.replace(".png", "-%s%s.png" % (args.engine, "" if scale == 1 else "-%dx" % scale))
            pngio.write_rgb(path, 2 * WIDTH, HEIGHT, side_by_side(worst[1], worst[2], WIDTH, HEIGHT))
            print("largest difference (frame at %d ms; page | differences): %s" % (worst[3], path), file=sys.stderr)

    def test_single_file_runs_plays_and_ends(self):
        # The single file from a double-click: the question, a click on No, a moving picture,
        # sound through a stalled and a hidden page, Escape and the end.
        self.open(self.file_url(), recorder=True)
        self.shot("question")
        self.page.click("#box-no")
        started = time.time()
        self.page.wait_for("quillTest.frames > 0", what="the first frame")
        self.page.wait_for("quillRecorded.blocks > 0", what="the sound")
        first = self.picture()
        time.sleep(1)
        second = self.picture()
        self.shot("running")
        moving, _ = differing_pixels(band_of(first, OBJECT_ROWS), band_of(second, OBJECT_ROWS))
        self.assertGreater(moving, 1000, "the object band does not change")
        logo = band_of(second, LOGO_ROWS)
        self.assertGreater(sum(logo) / len(logo), 20, "the logo band is dark")
        self.assertEqual(self.page.evaluate("document.fullscreenElement"), None)
        self.assertEqual(self.page.evaluate("document.getElementById('canvas').getContext('webgl').getError()"), 0,
                         "a GL call failed")
        self.assertFalse(self.visible("#sound"), "the sound hint shows while the sound runs")

        # Keys that would scroll the page do not, during the intro.
        for key in (" ", "ArrowDown", "PageDown"):
            self.page.press(*KEYS[key])
        self.page.wait_for("quillKeys.length >= 3", what="the keys")
        kept = self.page.evaluate("quillKeys.filter(k => k[0] !== 'n')")
        self.assertEqual(kept, [[" ", True], ["ArrowDown", True], ["PageDown", True]])

        # The main thread stalls for half a second, then the tab is hidden for five.
        self.page.evaluate("(() => { const t = performance.now(); while (performance.now() - t < 500) {} })()")
        hidden = self.hide_page(5)
        time.sleep(max(0, SOUND_SECONDS - (time.time() - started)))
        underruns, played, rate = self.page.evaluate(
            "[quillAudio.underruns, quillAudio.played, quillAudio.context.sampleRate]")
        print("%s: sound: %.2f s played, %d underruns through a 500 ms stall and %s"
              % (args.engine, played / RATE, underruns, hidden), file=sys.stderr)
        self.assertEqual(rate, RATE)
        self.assertEqual(underruns, 0)

        # The same blocks of both channels, as many as were recorded by now.
        blocks = self.page.evaluate("quillRecorded.blocks")
        left, right = (array.array("f", self.page.bytes_of(
            "new Uint8Array(Float32Array.from(quillRecorded.%s.slice(0, %d).flatMap(b => Array.from(b))).buffer)"
            % (channel, blocks))) for channel in ("left", "right"))
        song_left, song_right = rendered_song()
        p, r = first_sound(left, right), first_sound(song_left, song_right)
        heard = len(left) - p
        self.assertGreater(heard, RATE * (SOUND_SECONDS - 3), "too little sound was played")
        self.assertLessEqual(heard, len(song_left) - r, "the render is too short to compare")
        self.assertTrue(left[p:].tobytes() == float32(song_left[r:r + heard]), "the left channel differs from the render")
        self.assertTrue(right[p:].tobytes() == float32(song_right[r:r + heard]),
                        "the right channel differs from the render")

        self.page.press(*KEYS["Escape"])
        self.page.wait_for("quillAudio.context.state === 'closed'", what="the sound to stop")
        self.wait_for_notice(self.texts()["ended"])
        self.assert_frames_stopped()
        self.shot("ended")

    def hide_page(self, seconds):
        """Hides the page behind another tab for a while; says what it did."""
        other = self.page.open_other_tab()
        try:
            hidden = self.page.evaluate("document.visibilityState")
            time.sleep(seconds)
        finally:
            self.page.close_other_tab(other)
        return "%g s with the page %s behind another tab" % (seconds, hidden)

    def test_question_answers(self):
        # Each answer by key: Yes asks for full screen and hides the pointer, No does neither;
        # another key leaves the question open. Return answers Yes with the focus on No too.
        cases = [(["y"], True), (["Enter"], True), (["Tab", "Enter"], True), (["n"], False), (["Escape"], False),
                 (["x"], None)]
        for keys, yes in cases:
            with self.subTest(keys=keys):
                self.forget_scripts()
                self.open(self.file_url())
                if keys[0] == "Tab":
                    self.page.press(*KEYS["Tab"])
                    self.assertEqual(self.page.evaluate("document.activeElement.id"), "box-no")
                self.page.press(*KEYS[keys[-1]])
                if yes is None:
                    time.sleep(1)
                    self.assertTrue(self.page.evaluate("document.getElementById('box').open"), "the question closed")
                    self.assertEqual(self.frames(), 0)
                    continue
                self.page.wait_for("quillTest.frames > 3", what="the intro running")
                self.assertEqual(self.page.evaluate("quillTest.fullscreenAsks"), 1 if yes else 0)
                cursor = self.page.evaluate("getComputedStyle(document.getElementById('canvas')).cursor")
                if yes:
                    self.assertIn(cursor, ("none", "auto"))  # hidden, or shown again when refused
                else:
                    self.assertEqual(cursor, "auto")

    def test_escape_in_full_screen(self):
        # After Yes, where the browser lets the page keep Escape in full screen (Keyboard Lock, in
        # Chromium), one Escape ends the intro. Elsewhere (Firefox) the browser takes the first to
        # leave full screen, and the page says that another one ends the intro.
        keeps_escape = args.engine == "chromium"
        self.open(self.file_url())
        self.assertEqual(self.page.evaluate("Boolean(navigator.keyboard && navigator.keyboard.lock)"), keeps_escape)
        self.page.press(*KEYS["y"])
        self.page.wait_for("quillTest.frames > 3 && document.fullscreenElement !== null",
                           what="the intro in full screen")
        if keeps_escape:
            self.page.wait_for("quillLocks.length > 0", what="the page to keep Escape")
            self.assertEqual(self.page.evaluate("quillLocks"), [["Escape"]])
        self.page.press(*KEYS["Escape"])
        if not keeps_escape:
            self.page.wait_for("document.fullscreenElement === null", what="full screen to end")
            self.page.wait_for("quillShown.some(([id]) => id === 'escape')", what="the word on Escape")
            frames = self.frames()
            self.page.wait_for("quillTest.frames > %d" % (frames + 3), what="the intro to run on")
            self.assertFalse(self.visible("#notice"))
            self.page.press(*KEYS["Escape"])
        self.wait_for_notice(self.texts()["ended"])
        self.page.wait_for("document.fullscreenElement === null", what="full screen to end")
        said = self.page.evaluate("quillShown.filter(([id]) => id === 'escape').map(([, text]) => text)")
        if keeps_escape:
            self.assertEqual(said, [], "the page asked for another Escape")
        else:
            self.assertEqual(len(said), 1)
            self.assertIn("Escape", said[0])
        self.shot("escape-out-of-full-screen" if not keeps_escape else "escape-ended")

    def test_phone(self):
        # A phone upright: the whole 4:3 picture across the width, centred; the question
        # answered by a tap; a tap on the picture shows the end control, which ends the intro.
        self.page.set_viewport(390, 844, scale=3, mobile=True, touch=True)
        self.open(self.file_url())
        box = self.page.box("#box")
        self.assertTrue(box[0] >= 0 and box[0] + box[2] <= 390, "the question runs off the screen")
        self.page.tap("#box-no")
        self.page.wait_for("quillTest.frames > 3", what="the intro running")
        self.assertEqual(self.page.evaluate("quillTest.fullscreenAsks"), 0)
        self.assert_fits(390, 844)
        self.assertFalse(self.visible("#end"))
        self.page.tap_at(195, 422)
        self.page.wait_for(VISIBLE % json.dumps("#end"), what="the end control")
        end = self.page.box("#end")
        self.assertTrue(end[0] >= 0 and end[1] >= 0 and end[0] + end[2] <= 390 and end[1] + end[3] <= 844)
        self.assertGreaterEqual(min(end[2], end[3]), 40, "the end control is too small to tap")
        self.shot("phone")
        self.page.tap("#end")
        self.wait_for_notice(self.texts()["ended"])
        self.assert_frames_stopped()

        # Sideways: the picture's height fills the screen. Yes goes full screen, where Firefox
        # shows its own screen's size rather than the phone's: the fit is checked out of it.
        self.page.set_viewport(844, 390, scale=3, mobile=True, touch=True)
        self.open(self.file_url())
        self.page.tap("#box-yes")
        self.page.wait_for("quillTest.frames > 3", what="the intro running")
        self.page.evaluate("document.fullscreenElement && document.exitFullscreen()")
        self.page.wait_for("document.fullscreenElement === null", what="full screen to end")
        self.assert_fits(844, 390)
        self.shot("phone-sideways")

    def test_drawing_buffer_has_the_screens_pixels(self):
        # A 2x laptop, a 3x phone upright with touch, then the laptop in full screen, out of it,
        # moved to a 1x screen of 800 x 600 and to a 2x one of that size: the picture is drawn at
        # the device pixels of its box each time, following the box and the ratio while the intro
        # runs.
        for width, height, scale, phone in ((1280, 800, 2, False), (390, 844, 3, True)):
            with self.subTest(screen="%dx%d at %dx" % (width, height, scale)):
                self.page.set_viewport(width, height, scale=scale, mobile=phone, touch=phone)
                self.open(self.file_url())
                self.page.press(*KEYS["n"])
                self.page.wait_for("quillTest.frames > 3", what="the intro running")
                self.assert_buffer_covers_box()
                self.shot("buffer-%dx%d-%dx" % (width, height, scale))
                self.forget_scripts()
        with self.subTest(screen="full screen at 2x"):
            self.page.set_viewport(1280, 800, scale=2)
            self.open(self.file_url())
            self.page.press(*KEYS["y"])
            self.page.wait_for("quillTest.frames > 3 && document.fullscreenElement !== null",
                               what="the intro in full screen")
            self.assert_buffer_covers_box()
            self.shot("buffer-full-screen-2x")
            self.page.evaluate("document.exitFullscreen()")
            self.page.wait_for("document.fullscreenElement === null", what="full screen to end")
            self.assert_buffer_covers_box()
            self.page.set_viewport(WIDTH, HEIGHT, scale=1)
            self.assert_buffer_covers_box()
            self.assertEqual(self.page.evaluate(BUFFER_SIZE), [WIDTH, HEIGHT])
            self.page.set_viewport(WIDTH, HEIGHT, scale=2)
            self.assert_buffer_covers_box()
            self.assertEqual(self.page.evaluate(BUFFER_SIZE), [2 * WIDTH, 2 * HEIGHT])

    def assert_fits(self, width, height):
        x, y, w, h = self.page.box("#canvas")
        scale = min(width / WIDTH, height / HEIGHT)
        expected = (WIDTH * scale, HEIGHT * scale)
        self.assertAlmostEqual(w, expected[0], delta=1)
        self.assertAlmostEqual(h, expected[1], delta=1)
        self.assertAlmostEqual(x, (width - w) / 2, delta=1)
        self.assertAlmostEqual(y, (height - h) / 2, delta=1)
        self.assertEqual(self.page.evaluate("[scrollX, scrollY]"), [0, 0])
        self.assert_buffer_covers_box()

    def assert_buffer_covers_box(self):
        """The drawing buffer has the device pixels of the canvas's box: at least 95 % of them, and
        no more than rounding gives. It follows the box at the next frame."""
        frames = self.frames()
        self.page.wait_for("quillTest.frames > %d" % (frames + 2), what="frames at this size")
        buffer, box, ratio = self.page.evaluate(COVERAGE)
        coverage = buffer / box
        print("%s: drawing buffer %s pixels of the box's %.0f device pixels at %gx: %.3f"
              % (args.engine, buffer, box, ratio, coverage), file=sys.stderr)
        self.assertGreaterEqual(coverage, 0.95)
        self.assertLessEqual(coverage, 1.01)

    def test_without_webgl_the_error_box_then_the_page_says_why(self):
        # The OK-only box closes to a click on OK, to Return and to Escape.
        for answer in ("click", "Enter", "Escape"):
            with self.subTest(answer=answer):
                self.forget_scripts()
                self.with_script(NO_WEBGL_SCRIPT)
                self.open(self.file_url())
                self.page.click("#box-no")
                self.page.wait_for("document.getElementById('box').open && "
                                   "document.getElementById('box-caption').textContent === 'ERROR'",
                                   what="the error box")
                self.assertEqual(self.page.evaluate("document.getElementById('box-text').textContent"),
                                 "Cannot initialize OpenGL!")
                if answer == "click":
                    self.page.click("#box-ok")
                else:
                    self.page.press(*KEYS[answer])
                self.wait_for_notice(self.texts()["noWebGL"])
                self.assertEqual(self.page.evaluate("quillAudio.context"), None, "the music started")
        self.shot("no-webgl")

    def test_lost_context_stops_the_intro_and_says_so(self):
        self.open(self.file_url(), recorder=True)
        self.page.click("#box-no")
        self.page.wait_for("quillTest.frames > 3 && quillRecorded.blocks > 0", what="the intro running")
        self.page.evaluate("document.getElementById('canvas').getContext('webgl')"
                           ".getExtension('WEBGL_lose_context').loseContext()")
        self.wait_for_notice(self.texts()["contextLost"])
        self.page.wait_for("quillAudio.context.state === 'closed'", what="the music to stop")
        self.assert_frames_stopped()
        self.shot("context-lost")

    def test_an_error_in_the_program_is_said(self):
        # A GL call that throws in the middle of the run, as a broken driver might.
        self.open(self.file_url())
        self.page.click("#box-no")
        self.page.wait_for("quillTest.frames > 3", what="the intro running")
        self.page.evaluate("WebGLRenderingContext.prototype.drawArrays = function() { throw new Error('planted'); }")
        self.page.wait_for(VISIBLE % json.dumps("#notice"), what="the page's notice")
        text = self.page.evaluate("document.getElementById('notice-text').textContent")
        self.assertIn("error inside it", text)
        self.assertIn("planted", text)
        self.page.wait_for("quillAudio.context.state === 'closed'", what="the music to stop")
        self.assert_frames_stopped()
        self.shot("error")

    def test_load_failures_are_said(self):
        # Without WebAssembly.
        self.with_script(NO_WASM_SCRIPT)
        self.page.open(self.file_url())
        self.wait_for_notice(self.texts()["noWasm"])
        self.shot("no-wasm")
        self.page.remove_init_script(self.scripts.pop())

        # The hosted page opened from a file: it runs where the browser lets a file's page load
        # the files beside it (Firefox), and says what to open instead where it does not.
        self.page.open(self.file_url("index.html"))
        self.page.wait_for("document.getElementById('box').open || " + VISIBLE % json.dumps("#notice"),
                           what="the question or the page's notice")
        if self.page.evaluate("document.getElementById('box').open"):
            self.assertEqual(self.page.evaluate("document.getElementById('box-text').textContent"),
                             "Run in Fullscreen?")
        else:
            self.wait_for_notice(self.texts()["fileBlocked"])
        self.shot("hosted-from-file")

        # A server that lacks the WebAssembly file.
        folder = tempfile.mkdtemp(prefix="quill-page-")
        try:
            for name in ("index.html", "quillarion.js"):
                shutil.copy(os.path.join(args.page, name), folder)
            server = PageServer(folder)
            try:
                self.page.open(server.url + "index.html")
                self.wait_for_notice(self.texts()["missing"])
                self.shot("file-missing")
            finally:
                server.close()
        finally:
            shutil.rmtree(folder)


class SoundHintTest(unittest.TestCase):
    """The browser holds sound back until the visitor does something on the page (as both
    engines do by default)."""

    def test_the_page_says_how_to_start_the_sound(self):
        # Each gesture the hint names starts the sound and does nothing else; the next click or
        # tap on the picture shows the end control.
        browser = make_browser(args.engine, autoplay_needs_gesture=True)
        page = browser.page()
        try:
            page.add_init_script(FRAMES_SCRIPT % "null")
            page.add_init_script(TAP_SCRIPT)
            for gesture in ("click", "tap", "x"):
                with self.subTest(gesture=gesture):
                    page.open("file://" + os.path.abspath(os.path.join(args.page, "quillarion.html")))
                    page.wait_for("document.getElementById('box').open", what="the question")
                    page.press(*KEYS["Escape"])  # an answer, but not a gesture that may start sound
                    page.wait_for("quillTest.frames > 3", what="the intro running")
                    page.wait_for(VISIBLE % json.dumps("#sound"), what="the sound hint")
                    self.assertIn("other than Escape", page.evaluate("document.getElementById('sound').textContent"))
                    self.assertEqual(page.evaluate("quillAudio.context.state"), "suspended")
                    if gesture == "click":
                        page.click("#canvas")
                    elif gesture == "tap":
                        page.tap("#canvas")
                    else:
                        page.press(*KEYS[gesture])
                    page.wait_for("quillAudio.context.state === 'running'", what="the sound to start")
                    page.wait_for("document.getElementById('sound').hidden", what="the hint to go")
                    self.assertGreater(page.evaluate("quillTest.frames"), 3)
                    self.assertFalse(page.evaluate("quillShown.some(([id]) => id === 'end')"),
                                     "the gesture that started the sound showed the end control")
                    if gesture == "tap":
                        page.tap("#canvas")
                    else:
                        page.click("#canvas")
                    page.wait_for("quillShown.some(([id]) => id === 'end')", what="the end control")
        finally:
            page.close()
            browser.close()


class SharingTest(unittest.TestCase):
    """What the page shares, held to the page's own list: its globals, and the properties of
    Module beside Emscripten's own. No test hook ships."""

    def test_the_page_shares_only_what_it_lists(self):
        with open(os.path.join(args.page, "quillarion.html"), encoding="utf-8") as f:
            listed = shared_list(f.read())
        with open(os.path.join(args.page, "quillarion.js"), encoding="utf-8") as f:
            emscripten = set(re.findall(r'Module\["(\w+)"\]', f.read())) | set(listed["on Module from Emscripten"])
        browser = make_browser(args.engine)
        page = browser.page()
        try:
            page.add_init_script(GLOBALS_SCRIPT)
            page.open("file://" + os.path.abspath(os.path.join(args.page, "quillarion.html")))
            page.wait_for("document.getElementById('box').open", what="the question")
            page.press(*KEYS["n"])
            page.wait_for("Page.running", what="the intro running")
            before, in_page, program = (set(page.evaluate("quillGlobals.%s" % name))
                                        for name in ("before", "page", "program"))
            self.assertEqual(in_page - before, set(listed["globals"]), "the page's globals")
            self.assertEqual(set(page.evaluate("quillGlobals.module")), set(listed["on Module for the program"]),
                             "what the page sets on Module")
            # Through the run and its end, nothing more.
            for moment in ("running", "ended"):
                if moment == "ended":
                    page.press(*KEYS["Escape"])
                    page.wait_for("Page.over", what="the end")
                with self.subTest(moment=moment):
                    self.assertEqual(set(page.evaluate("Object.getOwnPropertyNames(window)")) - program, set(),
                                     "globals made while the program runs")
                    added = set(page.evaluate("Object.keys(Module)")) - set(listed["on Module for the program"])
                    self.assertEqual(added - emscripten, set(listed["on Module from the program"]),
                                     "what the program sets on Module")
        finally:
            page.close()
            browser.close()


def shared_list(page):
    """The page's own list of what it shares, from the comment in its script: each entry's name
    ("globals", "on Module for the program", ...) with its names."""
    start = page.index("// What the page shares")
    lines = []
    for line in page[start:].splitlines():
        if not line.startswith("//"):
            break
        lines.append(line[2:].strip())
    entries = re.findall(r"- ([^:]+): (.*?)(?= - |$)", " ".join(lines))
    # An entry's names come before its first full stop, bracket or semicolon.
    return {name: re.split(r"[.(;]", names)[0].replace(",", " ").split() for name, names in entries}


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="chromium", choices=("chromium", "firefox"))
    parser.add_argument("--page", required=True, help="the folder of quillarion.html and index.html")
    parser.add_argument("--work", required=True, help="a folder for the native frames and the song's render")
    parser.add_argument("--capture", required=True, help="the native quillarion-capture")
    parser.add_argument("--xmrender", required=True, help="the native xmrender")
    parser.add_argument("--shots", help="a folder for screenshots of each way the page shows")
    parser.add_argument("--diff-picture", help="where to write the picture of the largest frame difference")
    args, rest = parser.parse_known_args()
    make_references()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
