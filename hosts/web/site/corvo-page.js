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
  // The program's frame, 720 x 400 as the HTML gives the canvas at first, RGBA.
  const kFrameWidth = canvas.width;
  const kFrameHeight = canvas.height;
  const frame = new Uint8ClampedArray(kFrameWidth * kFrameHeight * 4);
  const frameWords = new Uint32Array(frame.buffer);
  const status = document.getElementById('status');
  const download = document.getElementById('download');
  const again = document.getElementById('again');

  // The files the program wrote, as they stand; IndexedDB holds the same across reloads.
  const files = new Map();
  const releases = new Map();
  let database = null;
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

  // The canvas's sharp scaling: the canvas holds one pixel for each device pixel of its box, and
  // the frame is stretched to it by area, as the window's scaler does. A canvas pixel that lies
  // wholly inside one frame pixel takes its colour exactly; one across the edge between two is
  // mixed by the share of each it covers (in 256ths), across and then down. For each canvas
  // column (row): the first frame column (row) it covers, the next, and the next's share.
  function taps(pictureSize, frameSize) {
    const first = new Uint16Array(pictureSize);
    const second = new Uint16Array(pictureSize);
    const weight = new Uint16Array(pictureSize);
    for (let i = 0; i < pictureSize; ++i) {
      // Counted in pictureSize-ths of a frame pixel, so that the arithmetic is exact.
      const start = i * frameSize;
      const end = start + frameSize;
      const at = Math.floor(start / pictureSize);
      const edge = (at + 1) * pictureSize;
      const beyond = Math.min(end - edge, pictureSize);
      const covered = edge - start + beyond;
      const share = beyond <= 0 ? 0 : Math.floor((beyond * 256 + Math.floor(covered / 2)) / covered);
      if (share <= 0) {
        first[i] = second[i] = at;
      } else if (share >= 256) {
        first[i] = second[i] = at + 1;
      } else {
        first[i] = at;
        second[i] = at + 1;
        weight[i] = share;
      }
    }
    return {first, second, weight};
  }

  // Two RGBA pixels mixed, the second weighing weight 256ths, two bytes at a time.
  function mix(p, q, weight) {
    const keep = 256 - weight;
    return ((((p & 0xff00ff) * keep + (q & 0xff00ff) * weight) >>> 8) & 0xff00ff) |
        ((((p >>> 8) & 0xff00ff) * keep + ((q >>> 8) & 0xff00ff) * weight) & 0xff00ff00);
  }

  let sharp = null;

  // A scaler for the canvas's size: the frame scaled across into kFrameHeight rows of the
  // canvas's width (kept), and the canvas's picture mixed down from them.
  function sharpScaler(width, height) {
    const columns = taps(width, kFrameWidth);
    const rows = taps(height, kFrameHeight);
    const picture = context.createImageData(width, height);
    return {width, height, columns, rows, picture, words: new Uint32Array(picture.data.buffer),
            across: new Uint32Array(width * kFrameHeight)};
  }

  // Scales the frame's rows firstY to firstY + count - 1 and puts on the canvas every canvas row
  // that covers any of them.
  function showScaled(firstY, count) {
    if (!sharp) return;
    const {width, height, columns, rows, words, across} = sharp;
    const lastY = firstY + count - 1;
    for (let y = firstY; y <= lastY; ++y) {
      const from = y * kFrameWidth;
      const to = y * width;
      for (let x = 0; x < width; ++x) {
        const p = frameWords[from + columns.first[x]];
        across[to + x] = columns.weight[x] === 0 ? p :
            mix(p, frameWords[from + columns.second[x]], columns.weight[x]);
      }
    }
    let top = -1;
    let bottom = -1;
    for (let y = 0; y < height; ++y) {
      const upper = rows.first[y];
      const lower = rows.second[y];
      if (lower < firstY || upper > lastY) continue;
      if (top < 0) top = y;
      bottom = y;
      const to = y * width;
      if (rows.weight[y] === 0) {
        words.set(across.subarray(upper * width, upper * width + width), to);
        continue;
      }
      for (let x = 0; x < width; ++x) {
        words[to + x] = mix(across[upper * width + x], across[lower * width + x], rows.weight[y]);
      }
    }
    if (top >= 0) context.putImageData(sharp.picture, 0, 0, 0, top, width, bottom - top + 1);
  }

  // The canvas follows its box's size in device pixels; a new size scales the whole frame.
  function fitCanvas(width, height) {
    if (width < 1 || height < 1 || (sharp && sharp.width === width && sharp.height === height)) {
      return;
    }
    canvas.width = width;
    canvas.height = height;
    sharp = sharpScaler(width, height);
    showScaled(0, kFrameHeight);
  }

  function observeCanvasSize() {
    const measure = () => {
      const box = canvas.getBoundingClientRect();
      fitCanvas(Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio));
    };
    if (!('ResizeObserver' in self)) {
      measure();
      addEventListener('resize', measure);
      return;
    }
    new ResizeObserver((entries) => {
      const size = entries[0].devicePixelContentBoxSize?.[0];
      if (size) {
        fitCanvas(size.inlineSize, size.blockSize);
      } else {
        measure();
      }
    }).observe(canvas);
    measure();
  }

  const page = {
    // The program's frame at frameAt in heap; only the rows from firstY on (height of them)
    // changed, and only they are copied, scaled and put on the canvas.
    showRows(heap, frameAt, firstY, height) {
      const rowBytes = kFrameWidth * 4;
      const from = frameAt + firstY * rowBytes;
      frame.set(heap.subarray(from, from + height * rowBytes), firstY * rowBytes);
      showScaled(firstY, height);
    },

    // The frame as the program last showed it (RGBA, 720 x 400), for tests and tools.
    framePixels() { return frame.slice(); },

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
    },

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
  observeCanvasSize();
  start().catch((error) => {
    status.textContent = 'The program cannot start: ' + error;
    console.error(error);
  });
})();
