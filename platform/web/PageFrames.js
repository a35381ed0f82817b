// The WebGL context and the frames. The program draws each frame into the canvas's one WebGL 1
// context; the frame is shown when control goes back to the browser, and the next one starts on
// the next animation frame, which paces the program at the display's rate.
//
// The drawing buffer has as many pixels as the canvas's box on the screen: its CSS size times
// the device pixel ratio, measured again before the frame after either changes (resizes,
// rotation, full screen, zoom, a move to another screen: the box is watched, the ratio read each
// frame). The GL layer draws the picture at that size.

// The most pixels the drawing buffer takes: a 4:3 picture of 4096 x 3072 (12.6 million pixels,
// some 100 MB with the depth buffer and the browser's copy). That is every pixel of the picture's
// box in full screen on a 5K screen (3840 x 2880 of 5120 x 2880); on larger screens the picture is
// drawn at this size and the browser stretches it, as it would any picture past what the device's
// memory and fill rate can be asked for each frame.
const MostBufferPixels = 4096 * 3072;

class QuillFrames {
    constructor()
    {
        this.context = 0;    // Emscripten's handle of the context, 0 without one
        this.shown = false;  // the first frame has been shown
        this.halted = false;
        this.largest = [0, 0];  // the drawing buffer's largest width and height in this WebGL
        this.stale = true;      // the box may have changed since the buffer was fitted
        this.ratio = 0;         // the device pixel ratio it was fitted at
        this.observer = null;
        this.onResize = () => {
            this.stale = true;
        };
    }

    // Marks the buffer stale when the canvas's box changes size, or the window does.
    watchBox()
    {
        this.stale = true;
        if (typeof ResizeObserver === 'function') {
            this.observer = new ResizeObserver(this.onResize);
            this.observer.observe(Module.canvas);
        }
        window.addEventListener('resize', this.onResize);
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
        const viewport = GLctx.getParameter(GLctx.MAX_VIEWPORT_DIMS);
        const renderbuffer = GLctx.getParameter(GLctx.MAX_RENDERBUFFER_SIZE);
        this.largest = [Math.min(viewport[0], renderbuffer), Math.min(viewport[1], renderbuffer)];
        this.watchBox();
        return GLctx.getParameter(GLctx.DEPTH_BITS);
    }

    // Gives the drawing buffer the pixels of the canvas's box on the screen, within this WebGL's
    // limits and MostBufferPixels, keeping its shape; a canvas out of the layout keeps its size.
    // Returns the size the buffer has, which the browser may have made smaller.
    fitBuffer()
    {
        const ratio = window.devicePixelRatio || 1;
        if (!this.stale && ratio === this.ratio)
            return [GLctx.drawingBufferWidth, GLctx.drawingBufferHeight];
        this.stale = false;
        this.ratio = ratio;
        const canvas = Module.canvas;
        const box = canvas.getBoundingClientRect();
        let width = Math.round(box.width * ratio);
        let height = Math.round(box.height * ratio);
        if (this.context && width >= 1 && height >= 1) {
            const shrink = Math.min(
                1, this.largest[0] / width, this.largest[1] / height, Math.sqrt(MostBufferPixels / (width * height)));
            width = Math.max(1, Math.floor(width * shrink));
            height = Math.max(1, Math.floor(height * shrink));
            if (canvas.width !== width)
                canvas.width = width;
            if (canvas.height !== height)
                canvas.height = height;
        }
        return [GLctx.drawingBufferWidth, GLctx.drawingBufferHeight];
    }

    deleteContext()
    {
        if (this.context)
            GL.deleteContext(this.context);
        this.context = 0;
        if (this.observer)
            this.observer.disconnect();
        this.observer = null;
        window.removeEventListener('resize', this.onResize);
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
