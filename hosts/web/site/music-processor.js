// After the music module's code: the AudioWorklet processor. It instantiates the module from the
// wasm the page compiled (there is no fetch in this scope), loads the module file the page
// posts, and fills each render quantum from the player's render path. The page asks for a long
// output buffer, so the quanta come in bursts; each volume change (and the stop) comes with the
// wall-clock time it was made and is placed at the frame that time maps to, a fixed delay later
// (longer than a burst renders ahead), so a fade's steps keep their spacing to the sample. With
// record set, it also posts back the first samples as 16-bit values, and the frame and time of
// each volume change placed meanwhile.
const kOriginSlackMs = 5;

class CorvoMusicProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.program = null;
    this.pending = [];
    this.recording = null;
    // The volume changes and the stop not placed yet, in the order made.
    this.changes = [];
    this.delayMs = 0;
    // The wall-clock time of the context's frame 0, as the first quantum rendered tells it.
    this.originMs = null;
    this.stopped = false;
    this.port.onmessage = (event) => this.receive(event.data);
    CorvoMusic({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(options.processorOptions.module, imports)
          .then((instance) => done(instance));
        return {};
      },
    }).then((program) => {
      this.program = program;
      for (const message of this.pending.splice(0)) this.receive(message);
    });
  }

  receive(message) {
    if (!this.program) {
      this.pending.push(message);
      return;
    }
    const m = this.program;
    if (message.play) {
      const bytes = message.play;
      m.HEAPU8.set(bytes, m._corvo_music_file(bytes.length));
      m._corvo_music_volumes(message.volumes >>> 0);
      const status = m._corvo_music_load(message.rateHz, message.loop ? 1 : 0,
                                         message.pcSpeaker ? 1 : 0);
      this.delayMs = message.delayMs ?? 0;
      if (message.record) this.recording = {left: message.record, samples: [], placed: []};
      this.port.postMessage({loaded: status});
    } else if (message.stop || message.volumes !== undefined) {
      this.changes.push(message);
    }
  }

  // The frame of the context's timeline where a change made at atMs takes effect.
  frameOf(atMs) {
    return Math.round((atMs - this.originMs + this.delayMs) * sampleRate / 1000);
  }

  // The next frames into out from index at.
  render(out, at, frames) {
    const m = this.program;
    const floats = m._corvo_music_render(frames) >> 2;
    out.set(m.HEAPF32.subarray(floats, floats + frames), at);
    if (this.recording) {
      const samples = m._corvo_music_samples() >> 1;
      const take = Math.min(frames, this.recording.left);
      this.recording.samples.push(m.HEAP16.slice(samples, samples + take));
      this.recording.left -= take;
      if (this.recording.left === 0) {
        this.port.postMessage({recorded: this.recording.samples, placed: this.recording.placed});
        this.recording = null;
      }
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.stopped) return false;
    if (!this.program) return true;
    // The earliest estimate is the one rendered furthest ahead: a change mapped from it is due
    // no sooner than a delay after it was made, however far ahead a burst renders. It is taken
    // anew when it moves by more than a few milliseconds (the start, as the worklet catches up
    // with its first quanta) and when the audio fell behind by more than the delay (a stall).
    const originMs = Date.now() - currentFrame / sampleRate * 1000;
    if (this.originMs === null || originMs < this.originMs - kOriginSlackMs ||
        originMs > this.originMs + this.delayMs) {
      this.originMs = originMs;
    }
    let done = 0;
    while (done < out.length) {
      const change = this.changes[0];
      const due = change ? this.frameOf(change.atMs) - currentFrame : out.length;
      if (change && due <= done) {
        this.changes.shift();
        if (change.stop) {
          out.fill(0, done);
          this.stopped = true;
          return false;
        }
        this.program._corvo_music_volumes(change.volumes >>> 0);
        this.recording?.placed.push({frame: currentFrame + done, atMs: change.atMs});
        continue;
      }
      const until = Math.min(out.length, due);
      this.render(out, done, until - done);
      done = until;
    }
    return true;
  }
}

registerProcessor('corvo-music', CorvoMusicProcessor);
