// The inbox page: the member's token (kept for this tab's session only, sent as a bearer token),
// the list of applications from the board's members' API, and for the application chosen its
// text form, its replay on the canvas by the reader's own replay (corvo-inbox.js, one program
// instance per application) and its file as a download.
'use strict';

(() => {
  const kTokenKey = 'corvo-board-token';
  const kKeyNameBytes = 32;
  const kPageSize = 50;

  const form = document.getElementById('login');
  const tokenField = document.getElementById('token');
  const logout = document.getElementById('logout');
  const status = document.getElementById('status');
  const inbox = document.getElementById('inbox');
  const rows = document.querySelector('#applications tbody');
  const more = document.getElementById('more');
  const viewer = document.getElementById('viewer');
  const heading = document.getElementById('viewer-heading');
  const download = document.getElementById('download');
  const canvas = document.getElementById('screen');
  const text = document.getElementById('text');
  const context = canvas.getContext('2d', {alpha: false});
  const frame = context.createImageData(canvas.width, canvas.height);

  // Where the members' API is: the applications' URL that board.json beside the interview page
  // names (the uploads go there too); without one, this board's own.
  let api = new URL('../api/applications', location.href).href;
  let next = null;
  let replay = null;  // the program instance showing the current application
  let downloadUrl = null;

  const token = () => sessionStorage.getItem(kTokenKey) ?? '';

  function say(message) { status.textContent = message; }

  async function call(path, init = {}) {
    const response = await fetch(api + path, {
      ...init,
      headers: {...(init.headers ?? {}), Authorization: `Bearer ${token()}`},
      cache: 'no-store',
    });
    if (response.status === 401) {
      forget();
      throw new Error('The board did not accept the token.');
    }
    if (response.status === 429) throw new Error('Too many refused tokens: try again later.');
    if (!response.ok) throw new Error(`The board answered ${response.status}.`);
    return response;
  }

  function cell(row, content) {
    const td = document.createElement('td');
    if (content instanceof Node) td.append(content); else td.textContent = content;
    row.append(td);
    return td;
  }

  function button(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', action);
    return b;
  }

  function addRow(application) {
    const row = document.createElement('tr');
    row.dataset.receipt = application.receipt;
    row.classList.toggle('unread', !application.read);
    const received = new Date(application.received);
    const time = document.createElement('time');
    time.dateTime = received.toISOString();
    time.textContent = received.toLocaleString();
    cell(row, time);
    cell(row, application.role ?? '');
    cell(row, application.handle ?? '');
    cell(row, application.name ?? '');
    cell(row, `${application.size} bytes`);
    const state = cell(row, application.read ? 'read' : 'new');
    const actions = cell(row, '');
    const label = application.handle || application.receipt;
    const showButton = button('Show', () => show(application, row, state).catch((e) => say(e.message)));
    showButton.setAttribute('aria-label', `Show the application of ${label}`);
    const archive = button('Archive', () => archiveOne(application, row).catch((e) => say(e.message)));
    archive.setAttribute('aria-label', `Archive the application of ${label}`);
    actions.append(showButton, ' ', archive);
    rows.append(row);
  }

  async function loadPage(first) {
    const query = new URLSearchParams({limit: String(kPageSize)});
    if (!first && next !== null) query.set('before', String(next));
    const list = await (await call(`?${query}`)).json();
    if (first) rows.replaceChildren();
    for (const application of list.applications) addRow(application);
    next = list.next ?? null;
    more.hidden = next === null;
    inbox.hidden = false;
    logout.hidden = false;
    say(rows.children.length === 0 ? 'No applications.' :
        `${rows.children.length} application${rows.children.length === 1 ? '' : 's'} shown.`);
  }

  function fileName(response, application) {
    const match = /filename="([^"]+)"/.exec(response.headers.get('Content-Disposition') ?? '');
    return match ? match[1] : `${application.handle || application.receipt}.app`;
  }

  async function show(application, row, state) {
    const response = await call(`/${encodeURIComponent(application.receipt)}`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const name = fileName(response, application);
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    download.href = downloadUrl;
    download.download = name;
    download.textContent = `Download ${name}`;
    heading.textContent = `${application.handle || application.receipt}: ${application.role ?? 'not an application'}`;
    viewer.hidden = false;
    startReplay(bytes, name);
    if (!application.read) {
      await call(`/${encodeURIComponent(application.receipt)}/read`, {method: 'POST'});
      application.read = true;
      row.classList.remove('unread');
      state.textContent = 'read';
    }
    canvas.focus();
  }

  async function archiveOne(application, row) {
    await call(`/${encodeURIComponent(application.receipt)}/archive`, {method: 'POST'});
    row.remove();
    say(`The application of ${application.handle || application.receipt} is archived.`);
  }

  // One program instance per application. An instance left behind stays halted in its wait:
  // its page turns silent, so it draws and wakes no more.
  function startReplay(bytes, name) {
    if (replay) replay.retired = true;
    const instance = {retired: false, wake: null, program: null};
    replay = instance;
    delete document.body.dataset.replay;
    const page = {
      showRows(heap, frameAt, firstY, height) {
        if (instance.retired) return;
        const rowBytes = canvas.width * 4;
        const from = frameAt + firstY * rowBytes;
        frame.data.set(heap.subarray(from, from + height * rowBytes), firstY * rowBytes);
        context.putImageData(frame, 0, 0, 0, firstY, canvas.width, height);
      },
      wait(ms, wakeOnKey) {
        if (instance.retired) return new Promise(() => {});
        return new Promise((resolve) => {
          const timer = ms >= 0 ? setTimeout(done, ms) : null;
          function done() {
            if (timer !== null) clearTimeout(timer);
            instance.wake = null;
            if (!instance.retired) resolve();
          }
          if (wakeOnKey) instance.wake = done;
        });
      },
      bell() {},
      sessionFiles() { return '0\n'; },
      ended() { if (!instance.retired) document.body.dataset.replay = 'ended'; },
      halt() { return new Promise(() => {}); },
      // The screen's 25 rows of characters, for tests.
      screenRows() {
        const cells = instance.program._corvo_web_cells();
        const screen = [];
        for (let r = 0; r < 25; ++r) {
          let line = '';
          for (let c = 0; c < 80; ++c) {
            line += String.fromCharCode(instance.program.HEAPU8[cells + (r * 80 + c) * 2]);
          }
          screen.push(line);
        }
        return screen;
      },
    };
    self.corvoReplay = page;
    CorvoInbox({
      corvoPage: page,
      corvoInbox: {
        application: bytes,
        name,
        showText(shown, replayable) {
          text.textContent = shown;
          canvas.hidden = !replayable;
        },
      },
    }).then((program) => { instance.program = program; },
            (error) => say(`The replay cannot start: ${error}`));
  }

  canvas.addEventListener('keydown', (event) => {
    const program = replay?.program;
    if (!program) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    const names = program._corvo_web_key_names();
    program.stringToUTF8(event.key, names, kKeyNameBytes);
    program.stringToUTF8(event.code, names + kKeyNameBytes, kKeyNameBytes);
    const use = program._corvo_web_key(modifiers);
    if (use === 0) return;
    event.preventDefault();
    if (use === 2) {
      if (document.fullscreenElement) document.exitFullscreen(); else canvas.requestFullscreen?.().catch(() => {});
    }
    if (replay.wake) replay.wake();
  });

  function forget() {
    sessionStorage.removeItem(kTokenKey);
    if (replay) replay.retired = true;
    replay = null;
    inbox.hidden = true;
    viewer.hidden = true;
    logout.hidden = true;
    rows.replaceChildren();
    text.textContent = '';
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    sessionStorage.setItem(kTokenKey, tokenField.value.trim());
    tokenField.value = '';
    loadPage(true).catch((error) => say(error.message));
  });
  logout.addEventListener('click', () => { forget(); say('The token is forgotten.'); tokenField.focus(); });
  more.addEventListener('click', () => loadPage(false).catch((error) => say(error.message)));

  async function start() {
    const where = new URL('../board.json', location.href);
    const board = await fetch(where, {cache: 'no-store'}).catch(() => null);
    if (board && board.ok) {
      const settings = await board.json().catch(() => ({}));
      if (typeof settings.upload === 'string') api = new URL(settings.upload, where).href.replace(/\/$/, '');
    }
    if (token()) await loadPage(true);
  }
  start().catch((error) => say(error.message));
})();
