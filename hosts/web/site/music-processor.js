// After the music module's code: the AudioWorklet processor. It instantiates the module from the
// wasm the page compiled (there is no fetch in this scope), loads the module file the page
// posts, and fills each render quantum from the player's render path at the volumes posted
// last. With record set, it also posts back the first samples as 16-bit values.
class CorvoMusicProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.program = null;
    this.pending = [];
    this.recording = null;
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
      if (message.record) this.recording = {left: message.record, samples: []};
      this.port.postMessage({loaded: status});
    }
    if (message.stop) this.stopped = true;
    if (message.volumes !== undefined && !message.play) m._corvo_music_volumes(message.volumes >>> 0);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.stopped) return false;
    if (!this.program) return true;
    const m = this.program;
    const floats = m._corvo_music_render(out.length) >> 2;
    out.set(m.HEAPF32.subarray(floats, floats + out.length));
    if (this.recording) {
      const samples = m._corvo_music_samples() >> 1;
      const take = Math.min(out.length, this.recording.left);
      this.recording.samples.push(m.HEAP16.slice(samples, samples + take));
      this.recording.left -= take;
      if (this.recording.left === 0) {
        this.port.postMessage({recorded: this.recording.samples});
        this.recording = null;
      }
    }
    return true;
  }
}

registerProcessor('corvo-music', CorvoMusicProcessor);
