// The page's services for the web backend (declared in PageServices.h): the dialog, keys, full
// screen and cursor, the WebGL context and the frame pacing, the tick count and the Web Audio
// device. The page (index.html) may set these hooks on Module before the program starts:
//   Module.quillClock()          the tick count instead of performance.now() (tests)
//   Module.onFrame()             a frame has been drawn and is about to be shown
//   Module.onAudioChunk(pcm)     16-bit interleaved frames just handed to Web Audio
//   Module.onEnded(exitCode)     the program has returned
mergeInto(LibraryManager.library, {
  $QuillPage: {
    keyListener: null,
    context: 0,
    audio: null,  // {context, node, ring, ringBytes, readPosition, played}
    lastContext: null,
    underruns: 0,
    pulls: 0,

    // The page's dialog (elements #box, #box-caption, #box-text, #box-yes, #box-no, #box-ok).
    // answer(true) for Yes or OK, answer(false) for No.
    ask: function(caption, text, question, answer) {
      var box = document.getElementById('box');
      var yes = document.getElementById('box-yes');
      var no = document.getElementById('box-no');
      var ok = document.getElementById('box-ok');
      document.getElementById('box-caption').textContent = caption;
      document.getElementById('box-text').textContent = text;
      yes.hidden = no.hidden = !question;
      ok.hidden = question;
      var done = function(result) {
        document.removeEventListener('keydown', onKey, true);
        yes.onclick = no.onclick = ok.onclick = null;
        box.oncancel = null;
        box.close();
        answer(result);
      };
      // Y and Return answer Yes (or OK), N and Escape answer No.
      var onKey = function(e) {
        var key = e.key.toLowerCase();
        var result = key === 'y' || key === 'enter' ? true : key === 'n' || key === 'escape' ? false : null;
        if (result === null || (!question && key !== 'enter' && key !== 'escape')) return;
        e.preventDefault();
        e.stopPropagation();
        done(question ? result : true);
      };
      document.addEventListener('keydown', onKey, true);
      yes.onclick = ok.onclick = function() { done(true); };
      no.onclick = function() { done(false); };
      box.oncancel = function(e) { e.preventDefault(); done(!question); };
      box.showModal();
      (question ? yes : ok).focus();
    },

    // Copies the next frames of the ring into the output, counts the bytes taken, and lets
    // the player refill behind them.
    pull: function(e) {
      var audio = QuillPage.audio;
      var left = e.outputBuffer.getChannelData(0);
      var right = e.outputBuffer.getChannelData(1);
      var frames = left.length;
      if (!audio || !audio.ring) {
        left.fill(0);
        right.fill(0);
        return;
      }
      // A buffer whose start the audio clock has already passed was not there in time.
      if (e.playbackTime < audio.context.currentTime) QuillPage.underruns++;
      QuillPage.pulls++;
      var chunk = Module.onAudioChunk ? new Int16Array(frames * 2) : null;
      var ringSamples = audio.ringBytes >> 1;
      var at = audio.readPosition >> 1;
      var base = audio.ring >> 1;
      for (var i = 0; i < frames; i++) {
        var l = HEAP16[base + at];
        var r = HEAP16[base + at + 1];
        if (chunk) {
          chunk[2 * i] = l;
          chunk[2 * i + 1] = r;
        }
        left[i] = l / 32768;
        right[i] = r / 32768;
        at += 2;
        if (at === ringSamples) at = 0;
      }
      audio.readPosition = at << 1;
      audio.played = (audio.played + frames * 4) >>> 0;
      if (chunk) Module.onAudioChunk(chunk);
      _WebAudioPulled();
    },

    // A click or key press resumes audio that the browser held back for want of one.
    resumeOnGesture: function() {
      var audio = QuillPage.audio;
      if (audio && audio.context.state === 'suspended') audio.context.resume();
    },
  },

  PageMessageBox__deps: ['$QuillPage'],
  PageMessageBox: function(text, caption, question) {
    return Asyncify.handleSleep(function(wakeUp) {
      QuillPage.ask(UTF8ToString(caption), UTF8ToString(text), question, function(result) {
        wakeUp(result ? 1 : 0);
      });
    });
  },

  PageListenKeys__deps: ['$QuillPage', 'WebKeyDown'],
  PageListenKeys: function(listen) {
    if (QuillPage.keyListener) {
      window.removeEventListener('keydown', QuillPage.keyListener);
      QuillPage.keyListener = null;
    }
    if (!listen) return;
    QuillPage.keyListener = function(e) {
      var escape = e.key === 'Escape';
      if (escape) e.preventDefault();
      _WebKeyDown(escape ? 27 : e.keyCode);
    };
    window.addEventListener('keydown', QuillPage.keyListener);
  },

  // Full screen needs the user's gesture; the answer to the question has just given one.
  PageRequestFullscreen: function() {
    var canvas = Module.canvas;
    if (!document.fullscreenEnabled || !canvas.requestFullscreen) return 0;
    if (navigator.userActivation && !navigator.userActivation.isActive) return 0;
    // Refused, or left later: the intro runs on in the canvas, with the pointer.
    var showPointer = function() { canvas.style.cursor = ''; };
    canvas.requestFullscreen().catch(showPointer);
    document.onfullscreenchange = function() {
      if (!document.fullscreenElement) showPointer();
    };
    return 1;
  },

  PageExitFullscreen: function() {
    if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
  },

  PageShowCursor: function(show) {
    Module.canvas.style.cursor = show ? '' : 'none';
  },

  PageSetTitle: function(title) {
    document.title = UTF8ToString(title);
  },

  PageCreateContext__deps: ['$GL', '$QuillPage'],
  PageCreateContext: function() {
    // As a desktop double-buffered context: no alpha, no antialiasing, 16 or more depth bits.
    var attributes = {
      alpha: false, depth: true, stencil: false, antialias: false,
      preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0,
    };
    var handle = GL.createContext(Module.canvas, attributes);
    if (!handle) return -1;
    GL.makeContextCurrent(handle);
    QuillPage.context = handle;
    Module.ctx = GLctx;
    return GLctx.getParameter(GLctx.DEPTH_BITS);
  },

  PageDeleteContext__deps: ['$GL', '$QuillPage'],
  PageDeleteContext: function() {
    if (QuillPage.context) GL.deleteContext(QuillPage.context);
    QuillPage.context = 0;
  },

  // The frame is shown when control goes back to the browser; the next one starts on the
  // next animation frame.
  PageSwapBuffers: function() {
    Asyncify.handleSleep(function(wakeUp) {
      if (Module.onFrame) Module.onFrame();
      requestAnimationFrame(function() { wakeUp(); });
    });
  },

  PageTicks: function() {
    return (Module.quillClock ? Module.quillClock() : performance.now()) >>> 0;
  },

  PageAudioOpen__deps: ['$QuillPage'],
  PageAudioOpen: function(rate) {
    var AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return 0;
    var context;
    try {
      context = new AudioContextType({sampleRate: rate});
    } catch (e) {
      return 0;
    }
    // Pulls of about 186 ms at 44100 Hz: time enough for the page to answer each one while it
    // draws, and still small beside the two seconds the ring holds.
    var node = context.createScriptProcessor(8192, 0, 2);
    node.onaudioprocess = QuillPage.pull;
    QuillPage.audio = {context: context, node: node, ring: 0, ringBytes: 0, readPosition: 0, played: 0};
    QuillPage.lastContext = context;  // kept after closing, so that the page can tell
    QuillPage.underruns = 0;
    QuillPage.pulls = 0;
    document.addEventListener('pointerdown', QuillPage.resumeOnGesture);
    document.addEventListener('keydown', QuillPage.resumeOnGesture);
    Module.quillAudio = QuillPage;  // for the page and its tests: underruns, pulls, audio
    return 1;
  },

  PageAudioWrite__deps: ['$QuillPage'],
  PageAudioWrite: function(ring, bytes) {
    var audio = QuillPage.audio;
    audio.ring = ring;
    audio.ringBytes = bytes;
    audio.readPosition = 0;
    audio.node.connect(audio.context.destination);
    if (audio.context.state === 'suspended') audio.context.resume();
  },

  PageAudioPosition__deps: ['$QuillPage'],
  PageAudioPosition: function() {
    return QuillPage.audio.played;
  },

  PageAudioReset__deps: ['$QuillPage'],
  PageAudioReset: function() {
    var audio = QuillPage.audio;
    audio.node.disconnect();
    audio.ring = 0;
  },

  PageAudioClose__deps: ['$QuillPage'],
  PageAudioClose: function() {
    var audio = QuillPage.audio;
    audio.node.onaudioprocess = null;
    audio.context.close();
    document.removeEventListener('pointerdown', QuillPage.resumeOnGesture);
    document.removeEventListener('keydown', QuillPage.resumeOnGesture);
    QuillPage.audio = null;
  },

  PageProgramEnded: function(exitCode) {
    if (Module.onEnded) Module.onEnded(exitCode);
  },
});
