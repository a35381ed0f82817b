// The page's services as the program calls them (PageServices.h). Each hands over to the part of
// the page's script that does it: PageKeys.js, PageFullscreen.js, PageFrames.js and PageSound.js,
// which run before the program (--pre-js) and keep the state. This file is a --js-library:
// Emscripten's compiler copies each function's text into the program under the function's name,
// so each is a plain `function` that reaches nothing else in this file but through its __deps.
//
// The page around the program (Page.js) or a test may set these on Module before it starts:
//   Module.quillAsk(caption, text, question, answer)   the page's own dialog
//   Module.quillClock()          the tick count instead of performance.now()
//   Module.onFrame()             a frame has been drawn and is about to be shown
//   Module.onRunning()           the first frame is shown
//   Module.onSoundState(state)   the audio output is running, suspended or closed
//   Module.onEnded(exitCode)     the program has returned
// and the program sets these for the page:
//   Module.quillHalt()           stops frames, keys and sound for good (the page failed)
//   Module.quillEnd()            ends the intro as Escape does
mergeInto(LibraryManager.library, {
    // Module.quillHalt and Module.quillEnd, set as the program starts; they come with the keys,
    // which every program with a window links.
    $QuillHalt: function() {
        pageFrames.halt();
        pageKeys.halt();
        pageFullscreen.halt();
        pageSound.halt();
    },
    $QuillHalt__postset: 'Module.quillHalt = QuillHalt; Module.quillEnd = () => pageKeys.end();',

    PageMessageBox: function(text, caption, question) {
        return Asyncify.handleSleep((wakeUp) => {
            caption = UTF8ToString(caption);
            text = UTF8ToString(text);
            // The page's own dialog; a page without one has the browser's.
            if (Module.quillAsk)
                Module.quillAsk(caption, text, question, (yes) => wakeUp(yes ? 1 : 0));
            else
                setTimeout(() => wakeUp(question ? confirm(text) : (alert(text), 1)));
        });
    },

    PageListenKeys__deps: ['$QuillHalt', 'WebKeyDown'],
    PageListenKeys: function(listen) { pageKeys.listen(listen !== 0); },

    PageRequestFullscreen: function() { return pageFullscreen.request() ? 1 : 0; },
    PageExitFullscreen: function() { pageFullscreen.exit(); },
    PageShowCursor: function(show) { pageFullscreen.showCursor(show !== 0); },

    PageSetTitle: function(title) { document.title = UTF8ToString(title); },

    PageCreateContext__deps: ['$GL'],
    PageCreateContext: function() { return pageFrames.createContext(); },
    PageDeleteContext__deps: ['$GL'],
    PageDeleteContext: function() { pageFrames.deleteContext(); },
    PageFitDrawingBuffer__deps: ['$GL'],
    PageFitDrawingBuffer: function(width, height) {
        const size = pageFrames.fitBuffer();
        HEAP32[width >> 2] = size[0];
        HEAP32[height >> 2] = size[1];
    },
    PageSwapBuffers: function() { Asyncify.handleSleep((wakeUp) => pageFrames.swap(wakeUp)); },
    PageTicks: function() { return pageFrames.ticks(); },

    PageAudioOpen: function(rate) { return pageSound.open(rate) ? 1 : 0; },
    PageAudioWrite: function(ring, bytes) { pageSound.output.write(ring, bytes); },
    PageAudioPosition: function() { return pageSound.output.position; },
    PageAudioReset: function() { pageSound.output.reset(); },
    PageAudioClose: function() { pageSound.close(); },

    PageProgramEnded: function(exitCode) {
        if (Module.onEnded)
            Module.onEnded(exitCode);
    },
});
