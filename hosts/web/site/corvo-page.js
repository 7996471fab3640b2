// The page's side of the program (corvo.js, corvo.wasm): the canvas it draws on, the keys it
// reads, the waits it gives back to the browser, the answer file kept in IndexedDB under a Web
// Lock and offered as a download, the music in an AudioWorklet, and the end of the run.
'use strict';

(() => {
  const kAnswerFile = 'vododara.app';
  const kDatabase = 'corvo';
  const kStore = 'files';
  // The error numbers of the program's C library (emscripten's), for a failed store.
  const kErrorIo = 29;
  // The answer file's lock: another tab of the page that holds it is another copy.
  const kInUse = -2;
  const kKeyNameBytes = 32;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const frame = context.createImageData(canvas.width, canvas.height);
  const status = document.getElementById('status');
  const download = document.getElementById('download');
  const again = document.getElementById('again');

  // The files the program wrote, as they stand; IndexedDB holds the same across reloads.
  const files = new Map();
  const releases = new Map();
  let database = null;
  // Resolves once the kept files can be read (to true, or false without IndexedDB).
  let storageReady = null;
  const storageOpened = new Promise((resolve) => { storageReady = resolve; });
  let siteFiles = '';
  let freeBytes = 0;

  // A key waiter: the program waits for a key (or a deadline) while the browser runs.
  let wake = null;

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

  function openDatabase() {
    if (!('indexedDB' in self)) return Promise.resolve(null);
    const open = indexedDB.open(kDatabase, 1);
    open.onupgradeneeded = () => open.result.createObjectStore(kStore);
    return request(open).catch(() => null);
  }

  function store(mode) { return database.transaction(kStore, mode).objectStore(kStore); }

  async function readFile(name) {
    if (files.has(name)) return files.get(name);
    if (!database) return null;
    return (await request(store('readonly').get(name))) ?? null;
  }

  // Takes the name's lock without waiting; true when this tab now holds it.
  function takeLock(name) {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request('corvo:' + name, {ifAvailable: true}, (lock) => {
        resolve(lock !== null);
        if (lock === null) return undefined;
        return new Promise((release) => releases.set(name, release));
      });
    });
  }

  const page = {
    // The program's frame at frameAt in heap; only the rows from firstY on (height of them)
    // changed, and only they are copied and put on the canvas.
    showRows(heap, frameAt, firstY, height) {
      const rowBytes = canvas.width * 4;
      const from = frameAt + firstY * rowBytes;
      frame.data.set(heap.subarray(from, from + height * rowBytes), firstY * rowBytes);
      context.putImageData(frame, 0, 0, 0, firstY, canvas.width, height);
    },

    wait(ms, wakeOnKey) {
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(done, ms) : null;
        function done() {
          if (timer !== null) clearTimeout(timer);
          wake = null;
          resolve();
        }
        if (wakeOnKey) wake = done;
      });
    },

    bell() {
      canvas.classList.add('bell');
      setTimeout(() => canvas.classList.remove('bell'), 100);
    },

    // The screen's 25 rows of characters, for tests and tools.
    screenRows() {
      const cells = program._corvo_web_cells();
      const rows = [];
      for (let row = 0; row < 25; ++row) {
        let text = '';
        for (let column = 0; column < 80; ++column) {
          text += String.fromCharCode(program.HEAPU8[cells + (row * 80 + column) * 2]);
        }
        rows.push(text);
      }
      return rows;
    },

    sessionFiles() { return siteFiles + freeBytes + '\n'; },

    async createFile(name) {
      if (!(await takeLock(name))) return {error: kInUse, keptAs: ''};
      try {
        const earlier = await readFile(name);
        let keptAs = '';
        if (earlier && earlier.length > 0) {
          const names = database ? await request(store('readonly').getAllKeys()) : [...files.keys()];
          let highest = 0;
          for (const other of names) {
            const match = String(other).match(/^(.*)\.~([0-9]+)~$/);
            if (match && match[1] === name) highest = Math.max(highest, Number(match[2]));
          }
          keptAs = `${name}.~${highest + 1}~`;
          files.set(keptAs, earlier);
          if (database) await request(store('readwrite').put(earlier, keptAs));
        }
        files.set(name, new Uint8Array(0));
        if (database) await request(store('readwrite').put(new Uint8Array(0), name));
        document.dispatchEvent(new CustomEvent('corvo:file-created', {detail: {name}}));
        return {error: 0, keptAs};
      } catch (error) {
        console.error('corvo: the answer file cannot be kept:', error);
        return {error: kErrorIo, keptAs: ''};
      }
    },

    // Each store is a transaction of its own; IndexedDB commits them in the order made.
    storeFile(name, bytes) {
      files.set(name, bytes);
      if (!database) return 0;
      try {
        store('readwrite').put(bytes, name);
        return 0;
      } catch (error) {
        console.error('corvo: the answer file cannot be kept:', error);
        return kErrorIo;
      }
    },

    // What the program has written to the file so far (IndexedDB follows within moments).
    writtenFile(name) { return files.get(name) ?? new Uint8Array(0); },

    releaseFile(name) {
      const release = releases.get(name);
      releases.delete(name);
      if (release) release();
      document.dispatchEvent(new CustomEvent('corvo:file-closed',
                                             {detail: {name, bytes: files.get(name)}}));
    },

    // The kept files, for the page's other scripts (the upload): storageReady resolves once they
    // can be read, keptFile gives one's bytes or null.
    storageReady: storageOpened,
    keptFile(name) { return readFile(name); },

    audioAvailable() { return music.available(); },
    playModule(bytes, rateHz, loop, pcSpeaker, volumes) {
      music.play(bytes, rateHz, loop, pcSpeaker, volumes);
    },
    setVolumes(volumes) { music.post({volumes}); },
    stopModule() { music.stop(); },

    // Never resolves: the ended program stays halted, its last screen on the canvas.
    halt() { return new Promise(() => {}); },

    ended(exitCode, message, notes) {
      document.body.dataset.exitCode = String(exitCode);
      const done = files.has(kAnswerFile) ? `Your ${kAnswerFile} is kept in this browser.` : '';
      status.textContent = (message + notes).trim() || done;
      again.hidden = false;
      download.classList.toggle('offered', files.has(kAnswerFile));
    },
  };

  // The music: one AudioContext at the module's rate, started on the first key (browsers start
  // audio only after a gesture), with the worklet's wasm compiled while the page loads.
  const music = {
    context: null,
    node: null,
    compiled: null,
    available() { return 'AudioWorkletNode' in self && 'WebAssembly' in self; },
    post(message) { if (this.node) this.node.port.postMessage(message); },
    async play(bytes, rateHz, loop, pcSpeaker, volumes) {
      try {
        if (!this.context || this.context.sampleRate !== rateHz) {
          this.context = new AudioContext({sampleRate: rateHz, latencyHint: 'playback'});
        }
        await this.context.audioWorklet.addModule('corvo-music.js');
        const module = await this.compiled;
        this.node = new AudioWorkletNode(this.context, 'corvo-music', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: {module},
        });
        // A test asks for the first samples with corvoMusicRecord (a count of samples).
        this.node.port.onmessage = (event) => {
          if (event.data.recorded) self.corvoMusicRecorded = event.data.recorded;
        };
        this.node.connect(this.context.destination);
        this.post({play: bytes, rateHz, loop, pcSpeaker, volumes, record: self.corvoMusicRecord ?? 0});
      } catch (error) {
        console.error('corvo: no music:', error);
      }
    },
    stop() {
      if (!this.node) return;
      this.post({stop: true});
      this.node.disconnect();
      this.node = null;
    },
    resume() { if (this.context && this.context.state === 'suspended') this.context.resume(); },
  };
  self.corvoMusic = music;

  async function offerDownload(event) {
    event?.preventDefault();
    const bytes = await readFile(kAnswerFile);
    if (!bytes) {
      status.textContent = 'No answer file has been written yet.';
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = kAnswerFile;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  let program = null;
  function onKey(event) {
    music.resume();
    if (!program) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    // Written into the program's buffer and read there at once (a call through ccall would wait
    // for the program's own wait to end).
    const names = program._corvo_web_key_names();
    program.stringToUTF8(event.key, names, kKeyNameBytes);
    program.stringToUTF8(event.code, names + kKeyNameBytes, kKeyNameBytes);
    const use = program._corvo_web_key(modifiers);
    if (use === 0) return;
    event.preventDefault();
    if (use === 2) toggleFullScreen();
    if (wake) wake();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      canvas.requestFullscreen?.().catch(() => {});
    }
  }

  async function start() {
    const [module, listing, opened, estimate] = await Promise.all([
      fetch('vododara.dat').then((r) => r.arrayBuffer()),
      fetch('files.txt').then((r) => r.text()),
      openDatabase(),
      navigator.storage?.estimate?.().catch(() => null),
    ]);
    database = opened;
    storageReady(database !== null);
    siteFiles = listing;
    if (estimate && estimate.quota) freeBytes = Math.max(0, estimate.quota - estimate.usage);
    if (music.available()) {
      music.compiled = WebAssembly.compileStreaming(fetch('corvo-music.wasm'));
      music.compiled.catch((error) => console.error('corvo: no music:', error));
    }
    download.addEventListener('click', offerDownload);
    again.addEventListener('click', () => location.reload());
    document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
    document.addEventListener('keydown', onKey);
    canvas.focus();
    program = await CorvoProgram({
      corvoPage: page,
      preRun: [(m) => m.FS.writeFile('vododara.dat', new Uint8Array(module))],
    });
    self.corvoProgram = program;
  }

  self.corvoPage = page;
  start().catch((error) => {
    status.textContent = 'The program cannot start: ' + error;
    console.error(error);
  });
})();
