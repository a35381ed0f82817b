// The WebGL context and the frames. The program draws each frame into the canvas's one WebGL 1
// context; the frame is shown when control goes back to the browser, and the next one starts on
// the next animation frame, which paces the program at the display's rate.

class QuillFrames {
    constructor()
    {
        this.context = 0;    // Emscripten's handle of the context, 0 without one
        this.shown = false;  // the first frame has been shown
        this.halted = false;
    }

    // Makes the context as a desktop double-buffered one (no alpha, no antialiasing, 16 or more
    // depth bits) and makes it current; gives its depth bits, or -1 when there is none.
    createContext()
    {
        const attributes = {
            alpha: false,
            depth: true,
            stencil: false,
            antialias: false,
            preserveDrawingBuffer: false,
            majorVersion: 1,
            minorVersion: 0,
        };
        const handle = GL.createContext(Module.canvas, attributes);
        if (!handle)
            return -1;
        GL.makeContextCurrent(handle);
        this.context = handle;
        return GLctx.getParameter(GLctx.DEPTH_BITS);
    }

    deleteContext()
    {
        if (this.context)
            GL.deleteContext(this.context);
        this.context = 0;
    }

    // Hands the frame to the browser; wakeUp goes on with the program at the next animation
    // frame. A halted page never starts it.
    swap(wakeUp)
    {
        if (Module.onFrame)
            Module.onFrame();
        if (!this.shown) {
            this.shown = true;
            if (Module.onRunning)
                Module.onRunning();
        }
        requestAnimationFrame(() => {
            if (!this.halted)
                wakeUp();
        });
    }

    // Milliseconds for the tick count: the browser's monotonic clock, or the clock a test sets.
    ticks() { return (Module.quillClock ? Module.quillClock() : performance.now()) >>> 0; }

    halt() { this.halted = true; }
}

const pageFrames = new QuillFrames();
