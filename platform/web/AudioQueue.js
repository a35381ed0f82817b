// The sound on its way from the player's ring to the audio output. The page hands the ring's
// frames over in chunks of 16-bit interleaved stereo; the output takes them 128 frames at a
// time on the audio thread (an AudioWorklet), so a stalled or hidden page does not stop the
// sound while enough is queued. Where the page has no AudioWorklet (a page served over plain
// HTTP from another host is not a secure context), the same queue runs on the page's own
// thread behind a ScriptProcessorNode.

// Queued chunks and what became of them: frames played, and underruns (output calls that found
// the queue empty after the sound had started).
class QuillAudioQueue {
    constructor()
    {
        this.chunks = [];
        this.offset = 0;  // samples of the first chunk already played
        this.played = 0;
        this.underruns = 0;
        this.started = false;
    }

    push(samples)
    {
        this.chunks.push(samples);
        this.started = true;
    }

    // Fills the two channels, as 16-bit values scaled to -1..1; silence where nothing is queued.
    fill(left, right)
    {
        let i = 0;
        while (i < left.length && this.chunks.length) {
            const chunk = this.chunks[0];
            const frames = Math.min(left.length - i, (chunk.length - this.offset) >> 1);
            for (let n = 0; n < frames; n++, i++) {
                left[i] = chunk[this.offset++] / 32768;
                right[i] = chunk[this.offset++] / 32768;
            }
            if (this.offset === chunk.length) {
                this.chunks.shift();
                this.offset = 0;
            }
        }
        this.played += i;
        if (i < left.length) {
            left.fill(0, i);
            right.fill(0, i);
            if (this.started)
                this.underruns++;
        }
    }
}

// The worklet's side: takes chunks from its port and reports what it played about every 1024
// frames. Its source text runs in the audio thread's own scope, after QuillAudioQueue's.
function QuillAudioWorklet()
{
    const ReportFrames = 1024;

    class QuillAudioProcessor extends AudioWorkletProcessor {
        constructor()
        {
            super();
            this.queue = new QuillAudioQueue();
            this.reported = 0;
            this.port.onmessage = (e) => this.queue.push(e.data);
        }

        process(inputs, outputs)
        {
            const queue = this.queue;
            const underruns = queue.underruns;
            queue.fill(outputs[0][0], outputs[0][1]);
            if (queue.played - this.reported >= ReportFrames || queue.underruns !== underruns) {
                this.port.postMessage({played: queue.played, underruns: queue.underruns});
                this.reported = queue.played;
            }
            return true;
        }
    }
    registerProcessor('quill-audio', QuillAudioProcessor);
}

// The module the audio worklet loads, as a URL that works from any page. A data: URL, since a
// page opened from a file may not load its own blob: URLs into a worklet.
function QuillAudioWorkletUrl()
{
    const source = QuillAudioQueue.toString() + '\n(' + QuillAudioWorklet.toString() + ')();\n';
    return 'data:text/javascript;charset=utf-8,' + encodeURIComponent(source);
}
