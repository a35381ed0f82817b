// The Web Audio device: the player's ring (16-bit stereo in the program's memory) played through
// the queue of AudioQueue.js, on the audio thread (an AudioWorklet) where the page has one, else
// on the page's thread. The device's position is the bytes handed over to the queue.

// Frames about one second ahead of the output, handed over in chunks of about 46 ms: a stalled
// page (half a second, or a hidden tab's timers once a second) finds the output still playing
// when it runs again. The ring (two seconds) always holds what is handed.
const QuillQueueFrames = 44100;
const QuillChunkFrames = 2048;

// Browsers hold sound back until the visitor has done something on the page: a click, a tap, or
// a key other than Escape (which browsers do not count). Each of these events may start it.
const QuillGestureEvents = ['pointerdown', 'pointerup', 'touchend', 'keydown'];

// One opened output: an AudioContext, the node that plays the queue, and the ring it plays.
class QuillSoundOutput {
    constructor(context)
    {
        this.context = context;
        this.node = null;
        this.sink = null;  // takes a chunk of samples to the queue
        this.connected = false;
        this.closed = false;
        this.ring = 0;  // the ring's address in the program's memory; 0 while there is none
        this.ringBytes = 0;
        this.readPosition = 0;  // the next byte of the ring to hand over
        this.position = 0;      // bytes handed over, wrapping at 2^32
        this.handed = 0;        // frames handed over
        this.played = 0;        // frames the output has played
    }

    // The node: an AudioWorklet where the page has one, else the same queue on this thread.
    connect()
    {
        const context = this.context;
        if (!context.audioWorklet || typeof AudioWorkletNode !== 'function') {
            this.connectOnPage();
            return;
        }
        context.audioWorklet.addModule(QuillAudioWorkletUrl())
            .then(
                () => {
                    if (this.closed)
                        return;
                    const node = new AudioWorkletNode(
                        context, 'quill-audio', {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
                    node.port.onmessage = (e) => this.heard(e.data.played);
                    this.node = node;
                    this.sink = (samples) => node.port.postMessage(samples, [samples.buffer]);
                    this.start();
                },
                (error) => {
                    console.warn('audio worklet refused (' + error + '); playing on the page\'s thread');
                    if (!this.closed)
                        this.connectOnPage();
                });
    }

    connectOnPage()
    {
        const queue = new QuillAudioQueue();
        const node = this.context.createScriptProcessor(4096, 0, 2);
        node.onaudioprocess = (e) => {
            queue.fill(e.outputBuffer.getChannelData(0), e.outputBuffer.getChannelData(1));
            this.heard(queue.played);
        };
        this.node = node;
        this.sink = (samples) => queue.push(samples);
        this.start();
    }

    // Plays once both the ring and the node are there.
    start()
    {
        if (!this.ring || !this.node || this.connected)
            return;
        this.node.connect(this.context.destination);
        this.connected = true;
        this.hand();
        this.resume();
    }

    // Hands the ring's next frames to the queue while it holds less than QuillQueueFrames, and
    // lets the player refill the blocks just handed over.
    hand()
    {
        if (!this.ring || !this.sink)
            return;
        while (this.handed - this.played < QuillQueueFrames) {
            const frames = Math.min(QuillChunkFrames, (this.ringBytes - this.readPosition) >> 2);
            const start = (this.ring + this.readPosition) >> 1;
            this.sink(HEAP16.slice(start, start + 2 * frames));
            this.readPosition = (this.readPosition + 4 * frames) % this.ringBytes;
            this.handed += frames;
            this.position = (this.position + 4 * frames) >>> 0;
            _WebAudioPulled();
        }
    }

    // What the output reports: frames played so far.
    heard(played)
    {
        this.played = played;
        this.hand();
    }

    resume()
    {
        if (this.context.state === 'suspended')
            this.context.resume().catch(() => {});
    }

    write(ring, bytes)
    {
        this.ring = ring;
        this.ringBytes = bytes;
        this.readPosition = 0;
        this.start();
    }

    reset()
    {
        if (this.node && this.connected)
            this.node.disconnect();
        this.connected = false;
        this.ring = 0;
    }

    close()
    {
        this.closed = true;
        if (this.node) {
            if (this.node.port)
                this.node.port.onmessage = null;
            this.node.onaudioprocess = null;
        }
        this.context.onstatechange = null;
        this.context.close().catch(() => {});
    }
}

// The device: at most one output open; a halted page opens none.
class QuillSound {
    constructor()
    {
        this.output = null;
        this.halted = false;
        this.onGesture = () => this.output.resume();
        this.reportState = () => {
            if (Module.onSoundState)
                Module.onSoundState(this.output ? this.output.context.state : 'closed');
        };
    }

    // Opens an output at the rate; false where the page has no Web Audio.
    open(rate)
    {
        const AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType || this.halted)
            return false;
        let context;
        try {
            context = new AudioContextType({sampleRate: rate, latencyHint: 'playback'});
        } catch (e) {
            return false;
        }
        this.output = new QuillSoundOutput(context);
        context.onstatechange = this.reportState;
        this.listenForGestures(true);
        this.output.connect();
        this.reportState();
        return true;
    }

    close()
    {
        if (!this.output)
            return;
        this.output.close();
        this.output = null;
        this.listenForGestures(false);
        this.reportState();
    }

    listenForGestures(on)
    {
        for (const type of QuillGestureEvents) {
            if (on)
                document.addEventListener(type, this.onGesture, true);
            else
                document.removeEventListener(type, this.onGesture, true);
        }
    }

    halt()
    {
        this.halted = true;
        this.close();
    }
}

const pageSound = new QuillSound();
