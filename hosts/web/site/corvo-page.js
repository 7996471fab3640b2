// The page's side of the program (corvo.js, corvo.wasm): the canvas it draws on, the keys it
// reads (from the keyboard, a phone's keyboard and the touch keys), the waits it gives back to
// the browser, the answer file kept in IndexedDB under a Web Lock and offered as a download, the
// music in an AudioWorklet, the screen's text for screen readers, and the end of the run, where
// the page's own controls have the keys.
'use strict';

(() => {
  const kAnswerFile = 'vododara.app';
  const kDatabase = 'corvo';
  const kStore = 'files';
  // Beside each file's bytes in the store: the bytes the program recorded but has not written
  // yet, and the time the file last changed.
  const kUnwritten = 'unwritten:';
  const kModified = 'modified:';
  // The answers to the program's file layer (hosts/web/file_web.cpp).
  const kStored = 0;
  const kNoRoom = 1;
  const kInUse = 2;
  const kFailed = 3;
  const kKeyNameBytes = 32;
  const kEmpty = new Uint8Array(0);

  const canvas = document.getElementById('screen');
  // A low-latency canvas: the browser hands each change of it to the display straight away
  // instead of through the page's compositing of a new frame, which costs the whole browser about
  // half as much for each changed row of the scroller.
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
  // The program's frame, 720 x 400 as the HTML gives the canvas at first, RGBA.
  const kFrameWidth = canvas.width;
  const kFrameHeight = canvas.height;
  const frame = new Uint8ClampedArray(kFrameWidth * kFrameHeight * 4);
  const frameWords = new Uint32Array(frame.buffer);
  const status = document.getElementById('status');
  const download = document.getElementById('download');
  const again = document.getElementById('again');
  const earlierList = document.getElementById('earlier');
  const typing = document.getElementById('typing');

  let program = null;
  // Resolves once the kept files have been read.
  let storageReady = null;
  const storageOpened = new Promise((resolve) => { storageReady = resolve; });
  let siteFiles = '';
  let freeBytes = 0;
  // A key waiter: the program waits for a key (or a deadline) while the browser runs.
  let wake = null;
  let runEnded = false;

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

  const joined = (a, b) => {
    const bytes = new Uint8Array(a.length + b.length);
    bytes.set(a);
    bytes.set(b, a.length);
    return bytes;
  };

  // The files the program keeps: IndexedDB, and in memory what it holds (all of it where the
  // browser gives the page no IndexedDB: a blocked site, some private windows).
  const storage = {
    database: null,
    records: new Map(),
    // The answer file: 'none' before the program creates it, then 'open', then 'closed'.
    state: 'none',
    // True once the browser refused to store a write.
    refused: false,
    // The unwritten bytes handed over since the last store, stored at the program's next wait.
    unwritten: new Map(),
    unwrittenQueued: false,

    async open() {
      try {
        const open = self.indexedDB.open(kDatabase, 1);
        open.onupgradeneeded = () => open.result.createObjectStore(kStore);
        this.database = await request(open);
        await this.load();
      } catch (error) {
        console.error('corvo: no IndexedDB, the answer file is kept only until the page closes:',
                      error);
        this.database = null;
      }
    },

    // Reads every record into memory again (another tab may have changed them).
    async load() {
      if (!this.database) return;
      const files = this.database.transaction(kStore).objectStore(kStore);
      const [keys, values] = await Promise.all([request(files.getAllKeys()),
                                                request(files.getAll())]);
      this.records = new Map(keys.map((key, i) => [String(key), values[i]]));
    },

    get(name) { return this.records.get(name) ?? null; },

    // The names of the files kept, without their companions.
    fileNames() { return [...this.records.keys()].filter((key) => !key.includes(':')); },

    // Stores the changes (a value of undefined deletes) in one transaction; resolves to kStored
    // once it committed, else kNoRoom or kFailed. Memory follows only what was committed.
    async commit(changes) {
      if (this.database) {
        try {
          const transaction = this.database.transaction(kStore, 'readwrite');
          const files = transaction.objectStore(kStore);
          for (const [key, value] of changes) {
            if (value === undefined) files.delete(key); else files.put(value, key);
          }
          await new Promise((resolve, reject) => {
            transaction.oncomplete = resolve;
            transaction.onabort = () => reject(transaction.error);
            transaction.onerror = () => reject(transaction.error);
          });
        } catch (error) {
          console.error('corvo: the browser did not keep the answer file:', error);
          return error?.name === 'QuotaExceededError' ? kNoRoom : kFailed;
        }
      }
      for (const [key, value] of changes) {
        if (value === undefined) this.records.delete(key); else this.records.set(key, value);
      }
      return kStored;
    },

    // The file under the name with the bytes it was left with unwritten.
    whole(name) { return joined(this.get(name) ?? kEmpty, this.get(kUnwritten + name) ?? kEmpty); },

    // Stores the latest unwritten bytes of each file at the program's next wait (one transaction
    // for all the keys typed meanwhile).
    keepUnwritten(name, bytes) {
      this.unwritten.set(name, bytes);
      if (this.unwrittenQueued) return;
      this.unwrittenQueued = true;
      queueMicrotask(() => {
        this.unwrittenQueued = false;
        const changes = [];
        for (const [file, kept] of this.unwritten) {
          changes.push([kUnwritten + file, kept.length > 0 ? kept : undefined],
                       [kModified + file, Date.now()]);
        }
        this.unwritten.clear();
        this.commit(changes);
      });
    },
  };

  // Takes the name's lock without waiting; true when this tab now holds it.
  const releases = new Map();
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

  // The download link says what it gives: the file as written so far while the program writes
  // it, the whole file once it is closed.
  function showDownload() {
    const bytes = storage.get(kAnswerFile);
    const size = bytes ? `${bytes.length} bytes` : '';
    download.dataset.state = storage.state;
    if (storage.state === 'open') {
      download.textContent = `Download ${kAnswerFile} as written so far (${size})`;
    } else if (storage.state === 'closed') {
      download.textContent = `Download ${kAnswerFile}, the whole file (${size})`;
    } else {
      download.textContent = `Download ${kAnswerFile}`;
    }
  }

  function offerBytes(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function offerDownload(event) {
    event.preventDefault();
    const bytes = storage.get(kAnswerFile);
    if (!bytes) {
      status.textContent = 'No answer file has been written yet.';
      return;
    }
    offerBytes(bytes, kAnswerFile);
  }

  // The earlier applications kept as vododara.app.~N~, each with its size, date and download.
  function listEarlier() {
    const earlier = [];
    for (const name of storage.fileNames()) {
      const match = name.match(/^(.*)\.~([0-9]+)~$/);
      if (match && match[1] === kAnswerFile) earlier.push({name, number: Number(match[2])});
    }
    earlier.sort((a, b) => a.number - b.number);
    earlierList.replaceChildren();
    for (const {name} of earlier) {
      const bytes = storage.get(name);
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      // Browsers change a name that ends in ~ as they save it: the download has one of its own.
      const saveAs = name.replace(/\.app\.~([0-9]+)~$/, '-$1.app');
      link.addEventListener('click', (event) => {
        event.preventDefault();
        offerBytes(bytes, saveAs);
      });
      const modified = storage.get(kModified + name);
      const when = modified ? new Date(modified).toLocaleString() : 'date unknown';
      item.append(link, ` ${bytes.length} bytes, ${when}, downloads as ${saveAs}`);
      earlierList.append(item);
    }
    document.getElementById('earlier-area').hidden = earlier.length === 0;
  }

  // The screen's text for screen readers: the rows as text in a region the eye does not see,
  // each updated and spoken once it has stayed as it is for a moment (a question once it is
  // typed out, an answer's new characters as they are typed; a row that never settles, the
  // credits line, never, which also spares the page a layout 12.5 times a second).
  const mirror = {
    kSettleMs: 400,
    rows: document.getElementById('mirror-rows'),
    spoken: document.getElementById('spoken'),
    seen: [],
    said: [],
    timer: null,

    changed() {
      if (this.timer === null) this.timer = setTimeout(() => this.check(), this.kSettleMs);
    },

    check() {
      this.timer = null;
      if (!program) {
        this.changed();
        return;
      }
      const text = program.UTF8ToString(program._corvo_web_screen_text()).split('\n');
      let unsettled = false;
      const speech = [];
      for (let row = 0; row < 25; ++row) {
        const line = text[row].trimEnd();
        if (line !== this.seen[row]) {
          this.seen[row] = line;
          unsettled = true;
          continue;
        }
        const said = this.said[row] ?? '';
        if (line === said) continue;
        this.said[row] = line;
        this.rows.children[row].textContent = line;
        if (line.trim() === '') continue;
        speech.push((said.trim() !== '' && line.startsWith(said) ? line.slice(said.length) : line).trim());
      }
      if (speech.length > 0) this.spoken.textContent = speech.join('\n');
      if (unsettled) this.changed();
    },
  };
  for (let row = 0; row < 25; ++row) mirror.rows.append(document.createElement('div'));

  const page = {
    // The program's frame at frameAt in heap; only the rows from firstY on (height of them)
    // changed, and only they are copied, scaled and put on the canvas.
    showRows(heap, frameAt, firstY, height) {
      const rowBytes = kFrameWidth * 4;
      const from = frameAt + firstY * rowBytes;
      frame.set(heap.subarray(from, from + height * rowBytes), firstY * rowBytes);
      showScaled(firstY, height);
      mirror.changed();
    },

    // The frame as the program last showed it (RGBA, 720 x 400), for tests and tools.
    framePixels() { return frame.slice(); },

    // The timer's delay is rounded up to whole milliseconds: the browser's timers count whole
    // milliseconds and would end the wait just before its deadline, so the program would wait
    // once more for the rest (a second wake for every frame of the scroller).
    wait(ms, wakeOnKey) {
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(done, Math.ceil(ms)) : null;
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

    // Takes the name's lock and keeps an earlier file under the name aside (with the bytes it
    // was left with unwritten), all in one transaction with the new empty file.
    async createFile(name) {
      if (!(await takeLock(name))) return {result: kInUse, keptAs: ''};
      try {
        await storage.load();
      } catch (error) {
        console.error('corvo: the kept files cannot be read:', error);
        return {result: kFailed, keptAs: ''};
      }
      const earlier = storage.whole(name);
      const changes = [];
      let keptAs = '';
      if (earlier.length > 0) {
        let highest = 0;
        for (const other of storage.fileNames()) {
          const match = other.match(/^(.*)\.~([0-9]+)~$/);
          if (match && match[1] === name) highest = Math.max(highest, Number(match[2]));
        }
        keptAs = `${name}.~${highest + 1}~`;
        changes.push([keptAs, earlier],
                     [kModified + keptAs, storage.get(kModified + name) ?? Date.now()]);
      }
      changes.push([name, kEmpty], [kUnwritten + name, undefined], [kModified + name, Date.now()]);
      const result = await storage.commit(changes);
      if (result === kStored) {
        storage.state = 'open';
        showDownload();
        document.dispatchEvent(new CustomEvent('corvo:file-created', {detail: {name}}));
      }
      return {result, keptAs};
    },

    // Stores the file whole; the bytes that were unwritten are now in it.
    async storeFile(name, bytes) {
      storage.unwritten.delete(name);
      const result = await storage.commit([[name, bytes], [kUnwritten + name, undefined],
                                           [kModified + name, Date.now()]]);
      if (result !== kStored) storage.refused = true;
      showDownload();
      return result;
    },

    keepUnwritten(name, bytes) { storage.keepUnwritten(name, bytes); },

    // What the program has written to the file so far.
    writtenFile(name) { return storage.get(name) ?? kEmpty; },

    releaseFile(name) {
      const release = releases.get(name);
      releases.delete(name);
      if (release) release();
      if (name === kAnswerFile) storage.state = 'closed';
      showDownload();
      document.dispatchEvent(new CustomEvent('corvo:file-closed',
                                             {detail: {name, bytes: storage.whole(name)}}));
    },

    // The kept files, for the page's other scripts (the upload): storageReady resolves once they
    // can be read, keptFile gives one's bytes or null.
    storageReady: storageOpened,
    keptFile(name) { return storage.get(name); },

    audioAvailable() { return music.available(); },
    playModule(bytes, rateHz, loop, pcSpeaker, volumes) {
      music.play(bytes, rateHz, loop, pcSpeaker, volumes);
    },
    setVolumes(volumes) { music.setVolumes(volumes); },
    stopModule() { music.stop(); },

    // Never resolves: the ended program stays halted, its last screen on the canvas.
    halt() { return new Promise(() => {}); },

    // The end of the run: what it says, the answer file, the earlier ones and a new start, and
    // from here on the keys are the page's.
    ended(exitCode, message, notes) {
      runEnded = true;
      document.body.dataset.exitCode = String(exitCode);
      typing.blur();
      const lines = [];
      if (message.trim()) lines.push(message.trim());
      if (exitCode === 107) {
        lines.push('Another tab of this page holds the interview: go on there, or close that ' +
                   'tab and start again here.');
      }
      if (notes.trim()) lines.push(notes.trim());
      if (storage.state === 'closed') {
        lines.push(storage.database && !storage.refused
                       ? `Your ${kAnswerFile} is kept in this browser; the link below downloads it.`
                       : `Your ${kAnswerFile} is not kept in this browser: download it with the ` +
                             'link below.');
      }
      status.textContent = lines.join('\n');
      again.hidden = false;
      download.classList.toggle('offered', storage.state === 'closed');
      listEarlier();
      (storage.state === 'closed' ? download : again).focus();
    },
  };

  // The music: one AudioContext at the module's rate, started on the first key (browsers start
  // audio only after a gesture). The worklet and its wasm are fetched only when music is chosen.
  // The context asks for a long output buffer (kOutputSeconds): the worklet then renders in
  // bursts a few times a second instead of 40 times, and the browser's audio service wakes as
  // seldom. The volume changes and the stop carry the time they were made and are heard a fixed
  // delay later, each at its own sample; the context is closed once the stop has been heard.
  const kOutputSeconds = 0.1;
  const music = {
    context: null,
    node: null,
    compiled: null,
    delayMs: 0,
    available() { return 'AudioWorkletNode' in self && 'WebAssembly' in self; },
    post(message) { if (this.node) this.node.port.postMessage(message); },
    async play(bytes, rateHz, loop, pcSpeaker, volumes) {
      try {
        this.compiled ??= WebAssembly.compileStreaming(fetch('corvo-music.wasm'));
        if (!this.context || this.context.sampleRate !== rateHz) {
          this.context?.close();
          this.context = new AudioContext({sampleRate: rateHz, latencyHint: kOutputSeconds});
        }
        const context = this.context;
        await context.audioWorklet.addModule('corvo-music.js');
        const module = await this.compiled;
        if (context !== this.context) return;  // stopped meanwhile
        this.node = new AudioWorkletNode(context, 'corvo-music', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
          processorOptions: {module},
        });
        // A test asks for the first samples with corvoMusicRecord (a count of samples).
        this.node.port.onmessage = (event) => {
          if (event.data.recorded) {
            self.corvoMusicRecorded = event.data.recorded;
            self.corvoMusicPlaced = event.data.placed;
          }
        };
        this.node.connect(context.destination);
        // Longer than a burst renders ahead: two output buffers.
        this.delayMs = 2 * (context.baseLatency || kOutputSeconds) * 1000;
        this.post({play: bytes, rateHz, loop, pcSpeaker, volumes, delayMs: this.delayMs,
                   record: self.corvoMusicRecord ?? 0});
      } catch (error) {
        console.error('corvo: no music:', error);
      }
    },
    setVolumes(volumes) { this.post({volumes, atMs: Date.now()}); },
    stop() {
      const {node, context} = this;
      this.node = null;
      this.context = null;
      if (node) node.port.postMessage({stop: true, atMs: Date.now()});
      if (!context) return;
      const heardMs = this.delayMs + (context.outputLatency || 0) * 1000 + 100;
      setTimeout(() => {
        node?.disconnect();
        context.close().catch((error) => console.error('corvo: the sound stays open:', error));
      }, heardMs);
    },
    resume() {
      if (this.context && this.context.state === 'suspended') {
        this.context.resume().catch((error) => console.error('corvo: no sound yet:', error));
      }
    },
  };
  self.corvoMusic = music;

  // One key for the program by its KeyboardEvent names and modifiers: written into the program's
  // buffer and read there at once (a call through ccall would wait for the program's own wait to
  // end). Gives what became of it (0 the browser's, 1 taken, 2 full screen).
  function feedKey(key, code, modifiers) {
    const names = program._corvo_web_key_names();
    program.stringToUTF8(key, names, kKeyNameBytes);
    program.stringToUTF8(code, names + kKeyNameBytes, kKeyNameBytes);
    const use = program._corvo_web_key(modifiers);
    if (use !== 0 && wake) wake();
    return use;
  }

  function onKey(event) {
    music.resume();
    if (!program || runEnded) return;
    // A phone's keyboard and an IME name no key: their text comes as input events.
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    const use = feedKey(event.key, event.code, modifiers);
    if (use === 0) return;
    event.preventDefault();
    if (use === 2) toggleFullScreen();
  }

  // Typed text as the PC's keys, character by character through the same translation: a line
  // break as Enter, a tab as Tab, each other character as its code page 437 key.
  function typeText(text) {
    if (!program || runEnded || !text) return;
    music.resume();
    for (const character of text.replace(/\r\n?/g, '\n')) {
      const key = character === '\n' ? 'Enter' : character === '\t' ? 'Tab' : character;
      feedKey(key, '', 0);
    }
  }

  // The hidden field that a tap focuses, so a phone shows its keyboard: what it is given (typed,
  // composed, pasted) goes to the program as keys and the field stays empty.
  function onBeforeInput(event) {
    if (event.isComposing || event.inputType === 'insertCompositionText') return;
    event.preventDefault();
    if (event.inputType.startsWith('delete')) {
      if (!runEnded && program) feedKey('Backspace', '', 0);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      typeText('\n');
    } else {
      typeText(event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
    }
  }

  function onCompositionEnd(event) {
    typeText(event.data);
    typing.value = '';
  }

  function onPaste(event) {
    event.preventDefault();
    typeText(event.clipboardData?.getData('text/plain') ?? '');
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      canvas.requestFullscreen?.().catch(() => {});
    }
  }

  async function start() {
    const [module, listing, estimate] = await Promise.all([
      fetch('vododara.dat').then((r) => r.arrayBuffer()),
      fetch('files.txt').then((r) => r.text()),
      navigator.storage?.estimate?.().catch(() => null),
      storage.open(),
    ]);
    storageReady(true);
    siteFiles = listing;
    if (estimate && estimate.quota) freeBytes = Math.max(0, estimate.quota - estimate.usage);
    if (!storage.database) {
      status.textContent = 'This browser keeps no files for this page: your application will be ' +
                           'kept only by its download at the end.';
    }
    showDownload();
    download.addEventListener('click', offerDownload);
    again.addEventListener('click', () => location.reload());
    document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
    document.addEventListener('keydown', onKey);
    document.addEventListener('paste', onPaste);
    typing.addEventListener('beforeinput', onBeforeInput);
    typing.addEventListener('compositionend', onCompositionEnd);
    canvas.addEventListener('click', () => {
      music.resume();
      if (!runEnded) typing.focus();
    });
    // The touch keys: pressed without taking the focus from the field (the phone's keyboard
    // stays up).
    for (const button of document.querySelectorAll('#touch-keys button')) {
      button.addEventListener('pointerdown', (event) => event.preventDefault());
      button.addEventListener('click', () => {
        music.resume();
        if (program && !runEnded) feedKey(button.dataset.key, '', 0);
      });
    }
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
