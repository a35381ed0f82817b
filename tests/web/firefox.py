"""Headless Firefox (Debian's firefox-esr) on software WebGL, driven through WebDriver BiDi: the
browser's own WebSocket server (--remote-debugging-port), one session on it. No geckodriver.
The same interface as browser.py's Chromium."""
import base64
import json
import os
import re
import select

import websocket

from browser import COMMAND_SECONDS, BrowserBase, PageBase, PageError, ProtocolError, socket_readable, start_process

# The profile's user.js. webgl.force-enabled keeps WebGL on where a block list would turn software
# GL off; what WebGL on llvmpipe needs here is an X display (start_display), with or without the
# preference. The rest keeps a fresh profile quiet and off the network.
PREFS = {
    "webgl.force-enabled": True,
    "remote.active-protocols": 1,  # WebDriver BiDi only
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "app.update.enabled": False,
    "app.update.auto": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "services.settings.server": "",
    "dom.ipc.processCount": 1,  # two cores: one content process is enough
}

# Autoplay as on a visitor's desktop: sound (an AudioContext too) only once the page has had a
# gesture; or at once.
AUTOPLAY_NEEDS_GESTURE = {
    "media.autoplay.default": 1,
    "media.autoplay.blocking_policy": 0,
    "media.autoplay.block-webaudio": True,
}
AUTOPLAY_ALLOWED = {
    "media.autoplay.default": 0,
    "media.autoplay.block-webaudio": False,
}

# A touch screen as the only pointer: pointer: coarse, hover: none, touch events, five points
# (navigator.maxTouchPoints only when set at start). Without these, headless Firefox has neither
# a fine nor a coarse pointer.
TOUCH_SCREEN = {
    "ui.primaryPointerCapabilities": 1,
    "ui.allPointerCapabilities": 1,
    "dom.w3c_touch_events.enabled": 1,
    "dom.w3c_touch_events.legacy_apis.enabled": True,
    "dom.maxtouchpoints.testing.value": 5,
}

# KeyboardEvent.key names of keys that type no character, as WebDriver's key values.
KEY_VALUES = {
    "Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue006", "Shift": "\ue008", "Control": "\ue009",
    "Alt": "\ue00a", "Pause": "\ue00b", "Escape": "\ue00c", "PageUp": "\ue00e", "PageDown": "\ue00f",
    "End": "\ue010", "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
    "ArrowDown": "\ue015", "Insert": "\ue016", "Delete": "\ue017",
    **{"F%d" % n: chr(0xE031 + n - 1) for n in range(1, 13)},
}

SAMPLE_RATE = 48000  # of the silent sound output, as most desktops have it

LISTENING = re.compile(rb"WebDriver BiDi listening on (ws://[^\s]+)")


def user_js(prefs):
    return "".join("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value))
                   for name, value in prefs.items())


class Browser(BrowserBase):
    """One Firefox process with a fresh profile and one BiDi session; page() gives its tab."""

    engine = "firefox"

    def __init__(self, prefs=None, extra_args=(), autoplay_needs_gesture=True, touch_screen=False,
                 executable="/usr/bin/firefox-esr"):
        super().__init__("quill-firefox-")
        self.touch_screen = touch_screen
        all_prefs = dict(PREFS)
        all_prefs.update(AUTOPLAY_NEEDS_GESTURE if autoplay_needs_gesture else AUTOPLAY_ALLOWED)
        if touch_screen:
            all_prefs.update(TOUCH_SCREEN)
        all_prefs.update(prefs or {})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(user_js(all_prefs))
        env = dict(os.environ, MOZ_HEADLESS="1", MOZ_HEADLESS_WIDTH="1000", MOZ_HEADLESS_HEIGHT="800",
                   MOZ_CRASHREPORTER_DISABLE="1", DISPLAY=self.start_display(),
                   PULSE_SERVER="unix:" + self.start_sound_server())
        env.pop("WAYLAND_DISPLAY", None)
        # System access lets the driver set preferences while it runs (the touch screen).
        self.process = start_process([executable, "--headless", "--no-remote", "--profile", self.profile,
                                      "--remote-debugging-port=0", "--remote-allow-system-access", *extra_args,
                                      "about:blank"], self.log, env)

        def listening():
            match = LISTENING.search(self.log_text(1 << 20).encode())
            return match and match.group(1).decode()
        url = self.wait_for_start(listening, "firefox")
        try:
            self.connection = Connection(url.rstrip("/") + "/session")
            # A dialog the page opens is dismissed, as headless Chromium does, so that it blocks
            # nothing; leaving the page is let happen.
            self.connection.call("session.new", capabilities={"alwaysMatch": {"unhandledPromptBehavior": {
                "default": "dismiss", "beforeUnload": "accept"}}})
            self.connection.call("session.subscribe", events=["log.entryAdded"])
            self.chrome = self.connection.call("browsingContext.getTree", maxDepth=0,
                                               **{"moz:scope": "chrome"})["contexts"][0]["context"]
        except Exception:
            self.close()
            raise

    def start_display(self):
        """A virtual X display of its own: headless Firefox makes its WebGL contexts through GLX
        (Mesa's llvmpipe), and without an X display it has no WebGL at all."""
        read, write = os.pipe()
        try:
            process = self.start_helper(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(write,))
            os.close(write)
            write = None
            text = b""

            def number():
                nonlocal text
                if select.select([read], [], [], 0.05)[0]:
                    text += os.read(read, 64)
                return text.endswith(b"\n") and ":" + text.decode().strip()
            return self.wait_for_start(number, "Xvfb", process)
        finally:
            os.close(read)
            if write is not None:
                os.close(write)

    def start_sound_server(self):
        """A sound server of its own with one silent output that plays in real time: without an
        output device Firefox leaves every AudioContext suspended."""
        folder = os.path.join(self.profile, "pulse")
        os.makedirs(folder)
        socket_path = os.path.join(folder, "native")
        env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder)
        process = self.start_helper([
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
            "--disable-shm=true", "--log-target=stderr", "--log-level=error",
            "-L", "module-null-sink sink_name=silent rate=%d" % SAMPLE_RATE,
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_path], env=env)
        return self.wait_for_start(lambda: os.path.exists(socket_path) and socket_path, "pulseaudio", process)

    def page(self):
        contexts = self.connection.call("browsingContext.getTree", maxDepth=0)["contexts"]
        return Page(self.connection, contexts[0]["context"], self.chrome, self.touch_screen)

    def close(self):
        connection = getattr(self, "connection", None)
        if connection is not None:
            self.connection = None
            connection.close()
        super().close()


class Connection:
    """The WebSocket of one BiDi session: commands, and events handed to their listeners."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=COMMAND_SECONDS, suppress_origin=True)
        self.next_id = 0
        self.listeners = []

    def handle(self, message):
        if message.get("type") == "event":
            for listener in self.listeners:
                listener(message["method"], message["params"])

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
                if message.get("type") == "error":
                    raise ProtocolError("%s: %s: %s" % (method, message.get("error"), message.get("message")))
                return message["result"]

    def close(self):
        try:
            self.socket.close()
        except OSError:
            pass


class Page(PageBase):
    """One tab (a top-level browsing context)."""

    engine = "firefox"

    def __init__(self, connection, context, chrome, touch_screen=False):
        self.connection = connection
        self.context = context
        self.chrome = chrome  # the browser's own window, where preferences can be set
        self.touch_screen = touch_screen
        self.console_lines = []
        connection.listeners.append(self.on_event)

    def on_event(self, method, params):
        if method == "log.entryAdded" and params.get("source", {}).get("context") == self.context:
            text = params.get("text") or ""
            self.console_lines.append("exception: " + text if params.get("type") == "javascript" else text)

    def poll_events(self):
        self.connection.poll_events()

    def call(self, method, **params):
        return self.connection.call(method, **params)

    def evaluate(self, expression, await_promise=False):
        """The expression's value as JSON (a promise's value with await_promise)."""
        result = self.call("script.evaluate", expression=expression, target={"context": self.context},
                           awaitPromise=await_promise, resultOwnership="none")
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise PageError("page script failed: %s\n%s" % (details.get("text", ""), expression))
        return json_value(result["result"])

    def open(self, url):
        """Opens the URL (http:// or file://) and waits until the page has loaded."""
        # Waiting for "interactive" only, so that a page that never finishes loading fails in
        # wait_for with its console rather than in a silent protocol timeout.
        self.call("browsingContext.navigate", context=self.context, url=url, wait="interactive")
        self.wait_for("document.readyState === 'complete'", what="the page " + url)
        # The page in front has the focus, as on a visitor's screen: headless Firefox gives its
        # window none, and a page without it may not go full screen.
        self.in_browser("window.focus(); gBrowser.selectedBrowser.focus();", "could not focus the page")

    def actions(self, source):
        self.call("input.performActions", context=self.context, actions=[source])
        self.call("input.releaseActions", context=self.context)

    def pointer(self, kind, x, y):
        # WebDriver takes whole CSS pixels for a pointer's position.
        x, y = int(round(x)), int(round(y))
        self.actions({"type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": [
            {"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0},
            {"type": "pointerUp", "button": 0},
        ]})

    def click_at(self, x, y):
        self.pointer("mouse", x, y)

    def tap_at(self, x, y):
        """A trusted touch (pointerType "touch") at a point of the viewport."""
        self.pointer("touch", x, y)

    def press(self, key, code, key_code):
        """A trusted key down and up. key as KeyboardEvent gives it ("n", "Escape", " ",
        "ArrowLeft"); Firefox derives code and keyCode from it, as a US keyboard gives them."""
        value = KEY_VALUES.get(key, key)
        if len(value) != 1:
            raise ValueError("no WebDriver key value for key %r" % key)
        self.actions({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]})

    def screenshot(self, selector=None):
        """PNG bytes of the element's box as the page shows it, or of the whole viewport."""
        params = {"context": self.context, "origin": "viewport", "format": {"type": "image/png"}}
        if selector is not None:
            x, y, width, height = self.box(selector)
            params["clip"] = {"type": "box", "x": x, "y": y, "width": width, "height": height}
        return base64.b64decode(self.call("browsingContext.captureScreenshot", **params)["data"])

    def open_cover_tab(self):
        return self.call("browsingContext.create", type="tab")["context"]

    def close_cover_tab(self, cover):
        self.call("browsingContext.activate", context=self.context)
        self.call("browsingContext.close", context=cover)

    def add_init_script(self, source):
        """Runs source before the page's own scripts in every page opened from now on; gives an
        id for remove_init_script. The source runs as a script of the page's global scope, as
        in Chromium (its var and function declarations become globals), through an indirect
        eval: it runs before a <meta> content security policy applies, but a policy that the
        server sends in a header and that forbids eval would stop it."""
        function = "() => { (0, eval)(%s); }" % json.dumps(source)
        return self.call("script.addPreloadScript", functionDeclaration=function,
                         contexts=[self.context])["script"]

    def remove_init_script(self, identifier):
        self.call("script.removePreloadScript", script=identifier)

    def set_viewport(self, width, height, scale=1, mobile=False, touch=None):
        """Emulates a screen's CSS size and device pixel ratio, and a touch screen (pointer:
        coarse at once, touch events in pages opened afterwards; None: as the browser was
        started). Firefox cannot emulate a mobile browser: it ignores the page's meta viewport.
        The touch screen is the browser's, for all its pages."""
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=scale)
        self.set_touch(self.touch_screen if touch is None else touch)

    def reset_viewport(self):
        self.call("browsingContext.setViewport", context=self.context, viewport=None, devicePixelRatio=None)
        self.set_touch(self.touch_screen)

    def set_touch(self, on):
        if on:
            script = "".join("Services.prefs.set%sPref(%s, %s);" % ("Bool" if isinstance(value, bool) else "Int",
                                                                    json.dumps(name), json.dumps(value))
                             for name, value in TOUCH_SCREEN.items())
        else:
            script = "".join("Services.prefs.clearUserPref(%s);" % json.dumps(name) for name in TOUCH_SCREEN)
        self.in_browser(script, "could not set the touch screen")

    def in_browser(self, script, failure):
        """Runs a script in the browser's own window (system access)."""
        result = self.call("script.evaluate", expression=script, target={"context": self.chrome},
                           awaitPromise=False, resultOwnership="none")
        if result["type"] == "exception":
            raise ProtocolError("%s: %s" % (failure, result["exceptionDetails"].get("text")))

    def close(self):
        if self.on_event in self.connection.listeners:
            self.connection.listeners.remove(self.on_event)


def json_value(remote):
    """A BiDi RemoteValue as the JSON value Chromium's returnByValue gives: objects and maps as
    dicts, arrays and sets as lists, NaN and the infinities (which JSON lacks) as None, what has
    no JSON form (functions, nodes) as {}."""
    kind = remote["type"]
    value = remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return value
    if kind == "number":
        return (0 if value == "-0" else None) if isinstance(value, str) else value
    if kind == "bigint":
        return int(value)
    if kind in ("array", "set"):
        return [json_value(v) for v in value or []]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else str(json_value(k))): json_value(v) for k, v in value or []}
    if kind == "date":
        return value
    return {}
