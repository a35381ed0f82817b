"""Headless browsers on software WebGL for the web page's tests, and a static file server for
the page on 127.0.0.1 only. Nothing here reaches the network.

Both engines give the same interface, so a test need not know which one it drives:
    browser = make_browser("chromium")       # or "firefox" (firefox.py)
    page = browser.page()
    page.open(url); page.evaluate(...); page.click("#start"); ...
    browser.close()
This file holds the parts both share, the server, and Chromium, driven through the DevTools
protocol."""
import atexit
import base64
import ctypes
import functools
import http.server
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

ENGINES = ("chromium", "firefox")

CHROMIUM_FLAGS = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--no-sandbox", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", "--disable-quic", "--disable-extensions",
    "--disable-default-apps", "--mute-audio", "--window-size=1000,800",
    "--remote-debugging-port=0", "--remote-allow-origins=*",
]

STARTUP_SECONDS = 60   # a browser's first start on a busy machine takes a few seconds
COMMAND_SECONDS = 120  # one protocol command, including a promise it waits for


def make_browser(engine, autoplay_needs_gesture=True, touch_screen=False, **options):
    """A started browser of the named engine. With autoplay_needs_gesture (as on a visitor's
    desktop), an AudioContext runs only once the page has had a user gesture; without, at once.
    With touch_screen, its pages are on a touch screen (pointer: coarse, touch events) unless
    set_viewport says otherwise."""
    if engine == "chromium":
        return Browser(autoplay_needs_gesture=autoplay_needs_gesture, touch_screen=touch_screen, **options)
    if engine == "firefox":
        import firefox
        return firefox.Browser(autoplay_needs_gesture=autoplay_needs_gesture, touch_screen=touch_screen, **options)
    raise ValueError("unknown browser engine %r (one of %s)" % (engine, ", ".join(ENGINES)))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class PageServer:
    """Serves one folder on 127.0.0.1 at a free port, on a thread of its own."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# Browsers started here and not yet closed: closed at exit, and on SIGTERM, whatever the tests did.
_open_browsers = set()


def _close_all():
    for browser in list(_open_browsers):
        browser.close()


def _on_terminate(signum, frame):
    raise SystemExit(128 + signum)


atexit.register(_close_all)
if threading.current_thread() is threading.main_thread() and \
        signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
    signal.signal(signal.SIGTERM, _on_terminate)


_prctl = ctypes.CDLL(None).prctl  # looked up here: the child between fork and exec only calls it
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in the child before exec: the browser gets SIGKILL should the thread that started it
    end without cleaning up (this process killed), so no browser outlives its test."""
    _prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_process(command, log, env=None, pass_fds=()):
    """Starts a browser (or a helper of one) in a process group of its own, so that the
    processes it starts in turn end with it, and so that it dies with the thread starting it."""
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env,
                            pass_fds=pass_fds, start_new_session=True, preexec_fn=_die_with_parent)


def end_process(process, grace=5):
    """Ends a process group started by start_process: politely, then by force, until no process
    of the group is left."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(grace)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        pass
    deadline = time.time() + 10
    while time.time() < deadline:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            break
        process.poll()  # reaps the group's leader, which would otherwise stay in it
        time.sleep(0.02)


class BrowserBase:
    """A browser process with a fresh profile folder; close() ends both."""

    def __init__(self, prefix):
        self.profile = tempfile.mkdtemp(prefix=prefix)
        self.log = open(os.path.join(self.profile, "browser.log"), "wb")
        self.process = None
        self.helpers = []  # processes the browser needs, started before it and ended after it
        _open_browsers.add(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def start_helper(self, command, **options):
        process = start_process(command, self.log, **options)
        self.helpers.append(process)
        return process

    def close(self):
        if self.process is not None:
            end_process(self.process)
            self.process = None
        while self.helpers:
            end_process(self.helpers.pop())
        if not self.log.closed:
            self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        _open_browsers.discard(self)

    def log_text(self, last=2000):
        try:
            with open(self.log.name, "rb") as f:
                return f.read()[-last:].decode("utf-8", "replace")
        except OSError:
            return ""

    def wait_for_start(self, ready, what, process=None):
        """Polls ready() until it gives a value; a process that exits or takes too long fails
        with the end of the log."""
        process = process or self.process
        deadline = time.time() + STARTUP_SECONDS
        while True:
            value = ready()
            if value:
                return value
            if process.poll() is not None or time.time() > deadline:
                log = self.log_text()
                self.close()
                raise RuntimeError("%s did not start:\n%s" % (what, log))
            time.sleep(0.05)


class PageError(RuntimeError):
    """A page script threw; the message holds the page's error text."""


class ProtocolError(RuntimeError):
    """The browser refused a command (for example, while its page was being replaced)."""


class PageBase:
    """What a page does the same in both engines, on top of the engine's evaluate()."""

    @property
    def console(self):
        """Console lines and uncaught exceptions ("exception: ...") seen so far."""
        self.poll_events()
        return self.console_lines

    def wait_for(self, expression, timeout=30, what=None):
        """Evaluates the expression until it is truthy. A page error fails at once; a refused
        command (the page being replaced) is tried again."""
        deadline = time.time() + timeout
        refused = ""
        while True:
            try:
                if self.evaluate(expression):
                    return
                refused = ""
            except ProtocolError as error:
                refused = "\nlast refusal: %s" % error
            if time.time() > deadline:
                break
            time.sleep(0.05)
        raise AssertionError("timed out after %g s waiting for %s%s\npage console:\n%s" %
                             (timeout, what or expression, refused, "\n".join(self.console[-20:])))

    def bytes_of(self, expression):
        """The bytes of a Uint8Array the expression gives, through base64."""
        text = self.evaluate("""(() => { const a = %s; let s = '';
            for (let i = 0; i < a.length; i += 0x8000) s += String.fromCharCode.apply(null, a.subarray(i, i + 0x8000));
            return btoa(s); })()""" % expression)
        return base64.b64decode(text)

    def box(self, selector):
        """The element's box in the viewport's CSS pixels: [x, y, width, height]."""
        box = self.evaluate("(() => { const e = document.querySelector(%s); if (!e) return null;"
                            " const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()"
                            % json.dumps(selector))
        if box is None:
            raise PageError("no element matches %r" % selector)
        return box

    def centre(self, selector):
        x, y, width, height = self.box(selector)
        return x + width / 2, y + height / 2

    def click(self, selector):
        """A trusted left click at the element's centre (a user gesture)."""
        self.click_at(*self.centre(selector))

    def tap(self, selector):
        """A trusted touch tap at the element's centre."""
        self.tap_at(*self.centre(selector))

    def open_other_tab(self):
        """Puts a new tab in front, so that this page is hidden as a background tab is (its
        timers throttled as the engine does it); gives the tab for close_other_tab."""
        other = self.open_cover_tab()
        self.wait_for("document.visibilityState === 'hidden'", what="the page to be hidden")
        return other

    def close_other_tab(self, other):
        """Closes the tab open_other_tab gave, and shows this page again."""
        self.close_cover_tab(other)
        self.wait_for("document.visibilityState === 'visible'", what="the page to be shown again")


def socket_readable(connection, timeout=0):
    """Whether a message waits on the WebSocket (websocket-client reads only whole frames from
    the socket, so nothing waits in its own buffers between messages)."""
    return bool(select.select([connection.sock], [], [], timeout)[0])


# Key names as KeyboardEvent.key gives them, with the text each types (Chromium's keyDown).
KEY_TEXT = {"Enter": "\r", " ": " "}


class Browser(BrowserBase):
    """One Chromium process with a fresh profile; page() connects to its one tab."""

    engine = "chromium"

    def __init__(self, extra_args=(), autoplay_needs_gesture=True, touch_screen=False,
                 executable="/usr/bin/chromium"):
        super().__init__("quill-chromium-")
        self.touch_screen = touch_screen
        # Under "user-gesture-required" an AudioContext the page makes without a gesture runs all
        # the same (Chromium 156); under "document-user-activation-required", Chromium's own
        # default, it stays suspended until the page has had a gesture.
        policy = "document-user-activation-required" if autoplay_needs_gesture else "no-user-gesture-required"
        self.process = start_process([executable, *CHROMIUM_FLAGS, "--autoplay-policy=" + policy, *extra_args,
                                      "--user-data-dir=" + self.profile, "about:blank"], self.log)
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def port():
            try:
                with open(port_file) as f:
                    lines = f.read().split()
                return int(lines[0]) if len(lines) >= 2 else None
            except (OSError, ValueError):
                return None
        self.port = self.wait_for_start(port, "chromium")

    def page(self):
        for _ in range(100):
            targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port))
            tabs = [t for t in targets if t["type"] == "page"]
            if tabs:
                return Page(tabs[0]["webSocketDebuggerUrl"], tabs[0]["id"], self.touch_screen)
            time.sleep(0.1)
        raise RuntimeError("chromium shows no tab")


class Page(PageBase):
    """One tab: commands, page scripts, mouse, keys and touch, screenshots, the viewport."""

    engine = "chromium"

    def __init__(self, url, target, touch_screen=False):
        self.socket = websocket.create_connection(url, timeout=COMMAND_SECONDS, suppress_origin=True)
        self.target = target
        self.next_id = 0
        self.console_lines = []
        self.touch_screen = touch_screen
        self.touch_on = False
        self.call("Runtime.enable")
        self.call("Page.enable")
        if touch_screen:
            self.set_touch(True)

    def handle(self, message):
        method = message.get("method")
        if method == "Runtime.consoleAPICalled":
            args = message["params"]["args"]
            self.console_lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif method == "Runtime.exceptionThrown":
            self.console_lines.append("exception: " + error_text(message["params"]["exceptionDetails"]))

    def poll_events(self):
        while socket_readable(self.socket):
            self.handle(json.loads(self.socket.recv()))

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            self.handle(message)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise ProtocolError("%s: %s" % (method, message["error"]))
                return message["result"]

    def evaluate(self, expression, await_promise=False):
        """The expression's value as JSON (a promise's value with await_promise)."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise PageError("page script failed: %s\n%s" % (error_text(result["exceptionDetails"]), expression))
        return result["result"].get("value")

    def open(self, url):
        """Opens the URL (http:// or file://) and waits until the page has loaded."""
        result = self.call("Page.navigate", url=url)
        if "errorText" in result:
            raise ProtocolError("could not open %s: %s" % (url, result["errorText"]))
        self.wait_for("document.readyState === 'complete'", what="the page " + url)

    def click_at(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def press(self, key, code, key_code):
        """A trusted key down and up: key and code as KeyboardEvent gives them ("n", "KeyN";
        "Escape", "Escape"; " ", "Space"), key_code the Windows virtual key code."""
        text = KEY_TEXT.get(key, key if len(key) == 1 else "")
        self.call("Input.dispatchKeyEvent", type="keyDown", key=key, code=code, text=text,
                  windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)

    def tap_at(self, x, y):
        """A trusted touch (pointerType "touch") at a point of the viewport. Touch input needs touch
        emulation, switched on for the tap unless the page is on a touch screen already."""
        was_on = self.touch_on
        if not was_on:
            self.set_touch(True)
        try:
            self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        finally:
            if not was_on:
                self.set_touch(False)

    def set_touch(self, on):
        self.call("Emulation.setTouchEmulationEnabled", enabled=on, maxTouchPoints=5 if on else 1)
        self.touch_on = on

    def screenshot(self, selector=None):
        """PNG bytes of the element's box as the page shows it, or of the whole viewport."""
        if selector is None:
            return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        x, y, width, height = self.box(selector)
        clip = {"x": x, "y": y, "width": width, "height": height, "scale": 1}
        return base64.b64decode(self.call("Page.captureScreenshot", format="png", clip=clip)["data"])

    def open_cover_tab(self):
        return self.call("Target.createTarget", url="about:blank")["targetId"]

    def close_cover_tab(self, cover):
        self.call("Target.activateTarget", targetId=self.target)
        self.call("Target.closeTarget", targetId=cover)

    def add_init_script(self, source):
        """Runs source before the page's own scripts in every page opened from now on; gives an
        id for remove_init_script."""
        return self.call("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def remove_init_script(self, identifier):
        self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)

    def set_viewport(self, width, height, scale=1, mobile=False, touch=None):
        """Emulates a screen: CSS size, device pixel ratio, a mobile browser (the page's meta
        viewport applies) and a touch screen (pointer: coarse, touch events; None: as the
        browser was started)."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)
        self.set_touch(self.touch_screen if touch is None else touch)

    def reset_viewport(self):
        self.call("Emulation.clearDeviceMetricsOverride")
        self.set_touch(self.touch_screen)

    def close(self):
        self.socket.close()


def error_text(details):
    """The page's own words for an exception in DevTools' exceptionDetails."""
    exception = details.get("exception", {})
    return exception.get("description") or str(exception.get("value", "")) or details.get("text", "")
