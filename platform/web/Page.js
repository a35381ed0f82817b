// The page around the program: loads it (from this file, or from quillarion.js and
// quillarion.wasm beside the page), says in the page what went wrong when something does, shows
// the end control on a tap, the sound hint while the browser holds the sound back and the Escape
// hint when the browser has taken Escape to leave full screen.
//
// What the page shares, all of it; a test holds the running page to this list, and brings its
// own hooks in a script that runs before the page's (none ships):
// - globals: Module.
// - on Module for the program: canvas, instantiateWasm, quillAsk, print, printErr,
//   onRuntimeInitialized, onAbort, onRunning, onSoundState, onEnded.
// - on Module from the program: quillHalt, quillEnd (PageServices.js).
// - on Module from Emscripten: ctx (its WebGL library's current context), and what its output
//   writes as Module["name"].
'use strict';

var Module = window.Module || {};

const Page = {
    stage: document.getElementById('stage'),
    canvas: document.getElementById('canvas'),
    status: document.getElementById('status'),
    sound: document.getElementById('sound'),
    escape: document.getElementById('escape'),
    end: document.getElementById('end'),
    notice: document.getElementById('notice'),
    noticeText: document.getElementById('notice-text'),
    running: false,
    over: false,  // ended or failed: the notice says which
    contextLost: false,
    soundState: 'closed',  // the audio output's state: running, suspended, closed
    gestured: false,       // a click, a tap or a key other than Escape: what lets a browser start sound
    endTimer: 0,
    escapeTimer: 0,
};

const Texts = {
    noWasm: 'This browser cannot run WebAssembly, which the intro needs. Open the page in a current ' +
        'Firefox, Chrome, Edge or Safari (some browsers switch WebAssembly off in a security setting).',
    fileBlocked: 'The browser does not let a page opened from a file load its other files. Open ' +
        'quillarion.html instead, which holds everything, or put this folder on a web server.',
    missing: (name) => 'The file ' + name + ' is missing: it belongs in the same folder as this page. ' +
        'Put it back, or open quillarion.html, which holds everything.',
    refused: (name, status) => 'The server would not give out ' + name + ' (HTTP ' + status + '). ' +
        'Try again later, or open quillarion.html, which holds everything.',
    unreachable: (name) => 'The file ' + name + ' could not be loaded. Check the connection and start it again.',
    noStart: (why) => 'This browser could not start the intro (' + why + '). Try a current Firefox, Chrome, ' +
        'Edge or Safari.',
    noWebGL: 'The intro could not start its graphics: this browser gives the page no WebGL. Turn on ' +
        'hardware acceleration in the browser\'s settings, or try another browser.',
    contextLost: 'The picture was lost: the browser took the graphics (WebGL) away from the page, as it ' +
        'may when the device runs short of memory or its graphics driver restarts. The music has stopped.',
    crashed: (why) => 'The intro stopped because of an error inside it (' + why + '). Start it again; if ' +
        'that happens again, try another browser.',
    stalled: 'Loading is taking long: the connection may be slow or gone. Wait, or start it again.',
    ended: 'The intro has ended.',
};

// The page's functions, in a block: in a strict script that keeps them out of the window's
// globals, which the program shares.
{
    function showStatus(text)
    {
        Page.status.textContent = text;
        Page.status.hidden = !text;
    }

    // Ends the page's part in the run: the program stops for good and the notice says why.
    function showNotice(text)
    {
        Page.over = true;
        if (Module.quillHalt)
            Module.quillHalt();
        showStatus('');
        Page.sound.hidden = Page.end.hidden = Page.escape.hidden = true;
        Page.noticeText.textContent = text;
        Page.notice.hidden = false;
        document.getElementById('again').focus();
    }

    function fail(text)
    {
        if (Page.over)
            return;
        // A lost or broken picture is not worth keeping: the browser would show it as a blank box.
        Page.canvas.style.visibility = 'hidden';
        showNotice(Page.contextLost ? Texts.contextLost : text);
    }

    // An error thrown by the program waits a moment: when it comes of a lost context, the browser
    // says so just after, and that is what the visitor should read.
    function failSoon(text)
    {
        setTimeout(() => fail(text), 100);
    }

    function loadFailed(error)
    {
        const name = error.file || 'quillarion.wasm';
        if (error.file && location.protocol === 'file:')
            fail(Texts.fileBlocked);
        else if (error.status === 404)
            fail(Texts.missing(name));
        else if (error.status)
            fail(Texts.refused(name, error.status));
        else if (error.file)
            fail(Texts.unreachable(name));
        else
            fail(Texts.noStart(error.message || String(error)));
    }

    function fileError(file, status)
    {
        const error = new Error(file + ' not loaded');
        error.file = file;
        error.status = status;
        return error;
    }

    // Fetches a file, saying how far it has come when it takes more than a moment.
    async function fetchWithProgress(file)
    {
        let response;
        try {
            response = await fetch(file);
        } catch (e) {
            throw fileError(file, 0);
        }
        if (!response.ok)
            throw fileError(file, response.status);
        const total = Number(response.headers.get('Content-Length')) || 0;
        if (!response.body || !total)
            return new Uint8Array(await response.arrayBuffer());
        const reader = response.body.getReader();
        const parts = [];
        let received = 0;
        for (;;) {
            const {done, value} = await reader.read();
            if (done)
                break;
            parts.push(value);
            received += value.length;
            showStatus('Loading… ' + Math.min(99, Math.floor((100 * received) / total)) + ' %');
        }
        const bytes = new Uint8Array(received);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return bytes;
    }

    function decodeBase64(text)
    {
        const binary = atob(text.replace(/\s+/g, ''));
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++)
            bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // The program's WebAssembly: from this file when it holds it, else from beside the page.
    function instantiateWasm(imports, receive)
    {
        const embedded = document.getElementById('quill-wasm');
        const bytes = embedded ? Promise.resolve().then(() => decodeBase64(embedded.textContent)) :
                                 fetchWithProgress('quillarion.wasm');
        bytes
            .then((wasm) => {
                showStatus('Starting…');
                return WebAssembly.instantiate(wasm, imports);
            })
            .then((result) => receive(result.instance, result.module), loadFailed);
        return {};
    }

    function startProgram()
    {
        if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
            fail(Texts.noWasm);
            return;
        }
        const program = document.createElement('script');
        const embedded = document.getElementById('quill-program');
        if (embedded) {
            program.textContent = embedded.textContent;
        } else {
            program.src = 'quillarion.js';
            program.onerror = () => loadFailed(fileError('quillarion.js', 0));
        }
        // Nothing may stay at "Loading…": a load that stops moving says so.
        let shown = Page.status.textContent;
        const watch = setInterval(() => {
            if (Page.over || Page.status.hidden)
                clearInterval(watch);
            else if (Page.status.textContent === shown)
                showStatus(Texts.stalled);
            shown = Page.status.textContent;
        }, 15000);
        document.body.appendChild(program);
    }

    // The program's message boxes, as the page's dialog: answer(true) for Yes or OK, answer(false)
    // for No. Y and Return answer Yes (or OK), N and Escape answer No; a click or tap on a button
    // answers too, and no other key does.
    function ask(caption, text, question, answer)
    {
        const box = document.getElementById('box');
        const yes = document.getElementById('box-yes');
        const no = document.getElementById('box-no');
        const ok = document.getElementById('box-ok');
        document.getElementById('box-caption').textContent = caption;
        document.getElementById('box-text').textContent = text;
        yes.hidden = no.hidden = !question;
        ok.hidden = question;
        const done = (result) => {
            document.removeEventListener('keydown', onKey, true);
            yes.onclick = no.onclick = ok.onclick = box.oncancel = null;
            box.close();
            answer(result);
        };
        const onKey = (e) => {
            const key = e.key.toLowerCase();
            const result = key === 'y' || key === 'enter' ? true : key === 'n' || key === 'escape' ? false : null;
            if (result === null || (!question && key !== 'enter' && key !== 'escape'))
                return;
            e.preventDefault();
            e.stopPropagation();
            done(question ? result : true);
        };
        document.addEventListener('keydown', onKey, true);
        yes.onclick = ok.onclick = () => done(true);
        no.onclick = () => done(false);
        box.oncancel = (e) => {
            e.preventDefault();
            done(!question);
        };
        showStatus('');
        box.showModal();
        (question ? yes : ok).focus();
    }

    // While the browser holds the sound back, the page says how to start it.
    function showSoundHint()
    {
        Page.sound.hidden = !Page.running || Page.over || Page.soundState === 'running' || Page.soundState === 'closed';
    }

    // A tap or click on the picture shows the end control for a few seconds.
    function showEndControl()
    {
        if (!Page.running || Page.over)
            return;
        Page.end.hidden = false;
        clearTimeout(Page.endTimer);
        Page.endTimer = setTimeout(() => {
            Page.end.hidden = true;
        }, 4000);
    }

    // Out of full screen while the intro runs, the page says for a few seconds that Escape ends it:
    // where the browser does not let the page keep Escape in full screen, the first one only left it.
    function showEscapeHint()
    {
        Page.escape.hidden = !Page.running || Page.over || Boolean(document.fullscreenElement);
        clearTimeout(Page.escapeTimer);
        Page.escapeTimer = setTimeout(() => {
            Page.escape.hidden = true;
        }, 6000);
    }

    Object.assign(Module, {
        canvas: Page.canvas,
        instantiateWasm: instantiateWasm,
        quillAsk: ask,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onRuntimeInitialized: () => showStatus(''),
        onAbort: (what) => failSoon(Texts.crashed(what)),
        onRunning: () => {
            Page.running = true;
            showSoundHint();
        },
        onSoundState: (state) => {
            Page.soundState = state;
            showSoundHint();
        },
        onEnded: (exitCode) => {
            if (!Page.over)
                showNotice(exitCode === 0 ? Texts.ended : Texts.noWebGL);
        },
    });

    window.addEventListener('error', (e) => failSoon(Texts.crashed(e.message)));
    window.addEventListener('unhandledrejection', (e) => failSoon(Texts.crashed(String(e.reason))));
    Page.canvas.addEventListener('webglcontextlost', () => {
        Page.contextLost = true;
        fail(Texts.contextLost);
    });
    // A tap or click on the picture that starts the sound does only that; the next one shows the end
    // control. The picture's listener runs before the window's, which notes the gesture after it;
    // a key is noted on its way in, since the dialog stops the keys that answer it.
    Page.stage.addEventListener('pointerdown', (e) => {
        const startsSound = Page.soundState === 'suspended' && !Page.gestured;
        if (e.target !== Page.end && !startsSound)
            showEndControl();
    });
    window.addEventListener('pointerdown', () => {
        Page.gestured = true;
    });
    window.addEventListener('keydown', (e) => {
        if (e.key !== 'Escape')
            Page.gestured = true;
    }, true);
    document.addEventListener('fullscreenchange', showEscapeHint);
    Page.end.addEventListener('click', () => {
        Page.end.hidden = true;
        if (Module.quillEnd)
            Module.quillEnd();
    });
    document.getElementById('again').addEventListener('click', () => location.reload());

    startProgram();
}
