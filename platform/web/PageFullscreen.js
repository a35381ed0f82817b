// Full screen and the pointer. Full screen needs the visitor's gesture: the answer to the
// question has just given one. The canvas's frame goes full screen with it, so that the page's
// controls show there too.
//
// A browser takes the first Escape in full screen to leave it, unless the page keeps that key
// (Keyboard Lock, where the browser has it): then one Escape ends the intro, and holding it
// leaves full screen. Elsewhere the page says that another Escape ends the intro (Page.js).

class QuillFullscreen {
    constructor()
    {
        this.locked = false;  // Escape asked for, until the page lets it go
        // Refused, or left later: the intro runs on in the window, with the pointer.
        this.onChange = () => {
            if (!document.fullscreenElement)
                this.showCursor(true);
        };
    }

    // Asks for full screen; false when the browser will not allow it now.
    request()
    {
        const stage = Module.canvas.parentElement || Module.canvas;
        if (!document.fullscreenEnabled || !stage.requestFullscreen)
            return false;
        if (navigator.userActivation && !navigator.userActivation.isActive)
            return false;
        stage.requestFullscreen().catch(() => this.showCursor(true));
        document.addEventListener('fullscreenchange', this.onChange);
        if (navigator.keyboard && navigator.keyboard.lock) {
            navigator.keyboard.lock(['Escape']).catch(() => {});
            this.locked = true;
        }
        return true;
    }

    exit()
    {
        this.unlock();
        if (document.fullscreenElement)
            document.exitFullscreen().catch(() => {});
    }

    showCursor(show) { Module.canvas.style.cursor = show ? '' : 'none'; }

    // Lets Escape go back to the browser.
    unlock()
    {
        if (this.locked)
            navigator.keyboard.unlock();
        this.locked = false;
    }

    // The page has failed: Escape leaves full screen again, as the browser has it.
    halt() { this.unlock(); }
}

const pageFullscreen = new QuillFullscreen();
