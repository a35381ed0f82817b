// The keys while the intro runs: each press goes to the program's message queue as a key code
// (WebKeyDown), as a key press travels on the desktop.

// The key code of Escape, which ends the intro (platform::KeyEscape in platform/Window.h).
const QuillKeyEscape = 27;

// Keys whose default the page stops while the intro runs: space, the arrows and the page keys
// would scroll the page, and Escape is the intro's own.
const QuillKeptKeys =
    ['Escape', ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'];

class QuillKeys {
    constructor()
    {
        this.listening = false;
        this.halted = false;
        this.onKeyDown = (e) => {
            if (QuillKeptKeys.includes(e.key))
                e.preventDefault();
            _WebKeyDown(e.key === 'Escape' ? QuillKeyEscape : e.keyCode);
        };
    }

    // Starts or stops passing key presses on; a halted page passes none.
    listen(on)
    {
        on = on && !this.halted;
        if (on === this.listening)
            return;
        if (on)
            window.addEventListener('keydown', this.onKeyDown);
        else
            window.removeEventListener('keydown', this.onKeyDown);
        this.listening = on;
    }

    // Ends the intro as Escape does (the page's End control).
    end()
    {
        if (!this.halted)
            _WebKeyDown(QuillKeyEscape);
    }

    halt()
    {
        this.listen(false);
        this.halted = true;
    }
}

const pageKeys = new QuillKeys();
