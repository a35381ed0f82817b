// The page's services for the web backend (declared in PageServices.h): the dialog, keys, full
// screen and cursor, the WebGL context and the frame pacing, the tick count and the Web Audio
// device. The page around the program (Page.js) or a test may set these on Module before the
// program starts:
//   Module.quillClock()          the tick count instead of performance.now()
//   Module.onFrame()             a frame has been drawn and is about to be shown
//   Module.onRunning()           the first frame is shown
//   Module.onSoundState(state)   the audio output is running, suspended or closed
//   Module.onEnded(exitCode)     the program has returned
// and these are set here for the page: Module.quillHalt() stops frames, keys and sound for
// good (the page failed), Module.quillEnd() ends the intro as Escape does, Module.quillAudio
// tells what the output played and its underruns.
mergeInto(LibraryManager.library, {
    $QuillPage__postset:
        'Module.quillHalt = QuillPage.halt; Module.quillEnd = QuillPage.end; Module.quillAudio = QuillPage.sound;',
    $QuillPage__deps: ['PageAudioClose', 'WebKeyDown'],
    $QuillPage: {
        keyListener: null,
        context: 0,
        halted: false,
        running: false,
        audio: null,  // {context, sink, ring, ringBytes, readPosition, position, handed}
        sound: {played: 0, underruns: 0, rate: 0, worklet: false, lastContext: null},

        // Frames about one second ahead of the output, handed over in chunks of about 46 ms: a
        // stalled page (half a second, or a hidden tab's timers once a second) finds the output
        // still playing when it runs again. The ring (two seconds) always holds what is handed.
        QueueFrames: 44100,
        ChunkFrames: 2048,

        // Hands the ring's next frames to the output while it holds less than QueueFrames, and lets
        // the player refill the blocks just handed over.
        hand: function() {
            var audio = QuillPage.audio;
            if (!audio || !audio.ring || !audio.sink)
                return;
            while (audio.handed - QuillPage.sound.played < QuillPage.QueueFrames) {
                var frames = Math.min(QuillPage.ChunkFrames, (audio.ringBytes - audio.readPosition) >> 2);
                var start = (audio.ring + audio.readPosition) >> 1;
                audio.sink(HEAP16.slice(start, start + 2 * frames));
                audio.readPosition = (audio.readPosition + 4 * frames) % audio.ringBytes;
                audio.handed += frames;
                audio.position = (audio.position + 4 * frames) >>> 0;
                _WebAudioPulled();
            }
        },

        // What the output reports: frames played and underruns so far.
        heard: function(played, underruns) {
            QuillPage.sound.played = played;
            QuillPage.sound.underruns = underruns;
            QuillPage.hand();
        },

        // The output: an AudioWorklet where the page has one, else the same queue on this thread.
        connect: function(audio) {
            var context = audio.context;
            if (context.audioWorklet && typeof AudioWorkletNode === 'function') {
                var url = QuillAudioWorkletUrl();
                context.audioWorklet.addModule(url).then(
                    function() {
                        if (QuillPage.audio !== audio)
                            return;
                        var node = new AudioWorkletNode(
                            context, 'quill-audio', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
                        node.port.onmessage = function(e) { QuillPage.heard(e.data.played, e.data.underruns); };
                        audio.node = node;
                        audio.sink = function(samples) { node.port.postMessage(samples, [samples.buffer]); };
                        QuillPage.sound.worklet = true;
                        QuillPage.start(audio);
                    },
                    function(error) {
                        console.warn('audio worklet refused (' + error + '); playing on the page\'s thread');
                        if (QuillPage.audio === audio)
                            QuillPage.connectOnPage(audio);
                    });
            } else {
                QuillPage.connectOnPage(audio);
            }
        },

        connectOnPage: function(audio) {
            var queue = new QuillAudioQueue();
            var node = audio.context.createScriptProcessor(4096, 0, 2);
            node.onaudioprocess = function(e) {
                queue.fill(e.outputBuffer.getChannelData(0), e.outputBuffer.getChannelData(1));
                QuillPage.heard(queue.played, queue.underruns);
            };
            audio.node = node;
            audio.sink = function(samples) { queue.push(samples); };
            QuillPage.start(audio);
        },

        // Plays once both the ring and the output are there.
        start: function(audio) {
            if (!audio.ring || !audio.node || audio.connected)
                return;
            audio.node.connect(audio.context.destination);
            audio.connected = true;
            QuillPage.hand();
            QuillPage.resume();
        },

        // Browsers hold sound back until the visitor has done something on the page; any click,
        // tap or key starts it.
        resume: function() {
            var audio = QuillPage.audio;
            if (audio && audio.context.state === 'suspended')
                audio.context.resume().catch(function() {});
        },

        soundState: function() {
            var audio = QuillPage.audio;
            if (Module.onSoundState)
                Module.onSoundState(audio ? audio.context.state : 'closed');
        },

        // Stops frames, keys and sound for good: the page has failed and says why.
        halt: function() {
            QuillPage.halted = true;
            if (QuillPage.keyListener)
                window.removeEventListener('keydown', QuillPage.keyListener);
            QuillPage.keyListener = null;
            if (QuillPage.audio)
                _PageAudioClose();
        },

        end: function() {
            if (!QuillPage.halted)
                _WebKeyDown(27);
        },
    },

    PageMessageBox: function(text, caption, question) {
        return Asyncify.handleSleep(function(wakeUp) {
            caption = UTF8ToString(caption);
            text = UTF8ToString(text);
            // The page's own dialog; a page without one has the browser's.
            if (Module.quillAsk)
                Module.quillAsk(caption, text, question, function(yes) { wakeUp(yes ? 1 : 0); });
            else
                setTimeout(function() { wakeUp(question ? confirm(text) : (alert(text), 1)); });
        });
    },

    PageListenKeys__deps: ['$QuillPage', 'WebKeyDown'],
    PageListenKeys: function(listen) {
        if (QuillPage.keyListener) {
            window.removeEventListener('keydown', QuillPage.keyListener);
            QuillPage.keyListener = null;
        }
        if (!listen || QuillPage.halted)
            return;
        // Space, the arrows and the page keys would scroll the page; Escape would leave full screen.
        var kept =
            ['Escape', ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'];
        QuillPage.keyListener = function(e) {
            if (kept.indexOf(e.key) >= 0)
                e.preventDefault();
            _WebKeyDown(e.key === 'Escape' ? 27 : e.keyCode);
        };
        window.addEventListener('keydown', QuillPage.keyListener);
    },

    // Full screen needs the user's gesture; the answer to the question has just given one. The
    // canvas's frame goes full screen with it, so that the page's controls show there too.
    PageRequestFullscreen: function() {
        var stage = Module.canvas.parentElement || Module.canvas;
        if (!document.fullscreenEnabled || !stage.requestFullscreen)
            return 0;
        if (navigator.userActivation && !navigator.userActivation.isActive)
            return 0;
        // Refused, or left later: the intro runs on in the window, with the pointer.
        var showPointer = function() { Module.canvas.style.cursor = ''; };
        stage.requestFullscreen().catch(showPointer);
        document.onfullscreenchange = function() {
            if (!document.fullscreenElement)
                showPointer();
        };
        return 1;
    },

    PageExitFullscreen: function() {
        if (document.fullscreenElement)
            document.exitFullscreen().catch(function() {});
    },

    PageShowCursor: function(show) { Module.canvas.style.cursor = show ? '' : 'none'; },

    PageSetTitle: function(title) { document.title = UTF8ToString(title); },

    PageCreateContext__deps: ['$GL', '$QuillPage'],
    PageCreateContext: function() {
        // As a desktop double-buffered context: no alpha, no antialiasing, 16 or more depth bits.
        var attributes = {
            alpha: false,
            depth: true,
            stencil: false,
            antialias: false,
            preserveDrawingBuffer: false,
            majorVersion: 1,
            minorVersion: 0,
        };
        var handle = GL.createContext(Module.canvas, attributes);
        if (!handle)
            return -1;
        GL.makeContextCurrent(handle);
        QuillPage.context = handle;
        Module.ctx = GLctx;
        return GLctx.getParameter(GLctx.DEPTH_BITS);
    },

    PageDeleteContext__deps: ['$GL', '$QuillPage'],
    PageDeleteContext: function() {
        if (QuillPage.context)
            GL.deleteContext(QuillPage.context);
        QuillPage.context = 0;
    },

    // The frame is shown when control goes back to the browser; the next one starts on the
    // next animation frame. A halted page never starts it.
    PageSwapBuffers__deps: ['$QuillPage'],
    PageSwapBuffers: function() {
        Asyncify.handleSleep(function(wakeUp) {
            if (Module.onFrame)
                Module.onFrame();
            if (!QuillPage.running) {
                QuillPage.running = true;
                if (Module.onRunning)
                    Module.onRunning();
            }
            requestAnimationFrame(function() {
                if (!QuillPage.halted)
                    wakeUp();
            });
        });
    },

    PageTicks: function() { return (Module.quillClock ? Module.quillClock() : performance.now()) >>> 0; },

    PageAudioOpen__deps: ['$QuillPage'],
    PageAudioOpen: function(rate) {
        var AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType || QuillPage.halted)
            return 0;
        var context;
        try {
            context = new AudioContextType({sampleRate: rate, latencyHint: 'playback'});
        } catch (e) {
            return 0;
        }
        var audio = {
            context: context,
            node: null,
            sink: null,
            connected: false,
            ring: 0,
            ringBytes: 0,
            readPosition: 0,
            position: 0,
            handed: 0
        };
        QuillPage.audio = audio;
        QuillPage.sound.played = QuillPage.sound.underruns = 0;
        QuillPage.sound.rate = context.sampleRate;
        QuillPage.sound.lastContext = context;  // kept after closing, so that the page can tell
        context.onstatechange = QuillPage.soundState;
        ['pointerdown', 'pointerup', 'touchend', 'keydown'].forEach(function(
            type) { document.addEventListener(type, QuillPage.resume, true); });
        QuillPage.connect(audio);
        QuillPage.soundState();
        return 1;
    },

    PageAudioWrite__deps: ['$QuillPage'],
    PageAudioWrite: function(ring, bytes) {
        var audio = QuillPage.audio;
        audio.ring = ring;
        audio.ringBytes = bytes;
        audio.readPosition = 0;
        QuillPage.start(audio);
    },

    PageAudioPosition__deps: ['$QuillPage'],
    PageAudioPosition: function() { return QuillPage.audio.position; },

    PageAudioReset__deps: ['$QuillPage'],
    PageAudioReset: function() {
        var audio = QuillPage.audio;
        if (audio.node && audio.connected)
            audio.node.disconnect();
        audio.connected = false;
        audio.ring = 0;
    },

    PageAudioClose__deps: ['$QuillPage'],
    PageAudioClose: function() {
        var audio = QuillPage.audio;
        if (!audio)
            return;
        QuillPage.audio = null;
        if (audio.node) {
            if (audio.node.port)
                audio.node.port.onmessage = null;
            audio.node.onaudioprocess = null;
        }
        var context = audio.context;
        context.onstatechange = null;
        context.close().catch(function() {});
        ['pointerdown', 'pointerup', 'touchend', 'keydown'].forEach(function(
            type) { document.removeEventListener(type, QuillPage.resume, true); });
        QuillPage.soundState();
    },

    PageProgramEnded: function(exitCode) {
        if (Module.onEnded)
            Module.onEnded(exitCode);
    },
});
