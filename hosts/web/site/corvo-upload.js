// Uploading the finished application to the group's board, Hollowmere, when the page is served
// by one: board.json beside the page says where its API is. The answer file's bytes go up as they
// are with an Idempotency-Key of their own, so a retry never files the application twice; a
// failed network is retried with backoff and an offline browser waited for. The key and the
// receipt are kept in the browser under the file's SHA-256, so a reload still shows the receipt.
'use strict';

(() => {
  const kAnswerFile = 'vododara.app';
  const kRecordPrefix = 'corvo:upload:';
  const kFirstRetryMs = 1000;
  const kLongestRetryMs = 60000;

  const button = document.getElementById('upload');
  const shown = document.getElementById('upload-status');
  let api = null;
  let current = null;  // {bytes, hash, record} of the answer file on offer
  let uploading = false;

  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function say(text) { shown.textContent = text; }

  function saveRecord() {
    try {
      localStorage.setItem(kRecordPrefix + current.hash, JSON.stringify(current.record));
    } catch (error) {
      console.error('corvo: the upload\'s receipt cannot be kept:', error);
    }
  }

  // An uploaded file is not offered again: the receipt takes the button's place.
  function showReceipt(record) {
    button.disabled = true;
    button.hidden = true;
    say(`Uploaded, receipt ${record.receipt}`);
  }

  // The answer file to offer: its key (new for a file not seen before) and any receipt.
  async function offer(bytes) {
    if (!api || !bytes || bytes.length === 0) return;
    const hash = hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
    let record = null;
    try {
      record = JSON.parse(localStorage.getItem(kRecordPrefix + hash) ?? 'null');
    } catch {
      record = null;
    }
    if (!record || typeof record.key !== 'string') {
      record = {key: hex(crypto.getRandomValues(new Uint8Array(16))), receipt: null};
    }
    current = {bytes, hash, record};
    saveRecord();
    if (record.receipt) {
      showReceipt(record);
    } else {
      button.hidden = false;
      button.disabled = false;
    }
  }

  function whenOnline() {
    return new Promise((resolve) => addEventListener('online', resolve, {once: true}));
  }

  async function upload() {
    if (!current || uploading) return;
    uploading = true;
    button.disabled = true;
    const {bytes, record} = current;
    let waitMs = kFirstRetryMs;
    for (;;) {
      if (!navigator.onLine) {
        say('Offline: the upload waits for the network.');
        await whenOnline();
      }
      say('Uploading to Hollowmere...');
      let response = null;
      try {
        response = await fetch(api, {
          method: 'POST',
          body: bytes,
          headers: {'Content-Type': 'application/octet-stream', 'Idempotency-Key': record.key},
          cache: 'no-store',
        });
      } catch (error) {
        response = null;
      }
      if (response && response.ok) {
        const answer = await response.json();
        record.receipt = answer.receipt;
        record.received = answer.received;
        saveRecord();
        showReceipt(record);
        break;
      }
      const retryable = !response || response.status === 429 || response.status >= 500 &&
                        response.status !== 507;
      if (!retryable) {
        const answer = await response.json().catch(() => ({}));
        say(`The board refused it (${response.status}): ${answer.error ?? response.statusText}`);
        button.disabled = response.status !== 507;
        break;
      }
      const after = Number(response?.headers.get('Retry-After'));
      const ms = after > 0 ? after * 1000 : waitMs;
      say(`${response ? 'The board is busy' : 'The network failed'}: trying again in ` +
          `${Math.round(ms / 1000)} s.`);
      await sleep(ms);
      waitMs = Math.min(waitMs * 2, kLongestRetryMs);
    }
    uploading = false;
  }

  async function start() {
    const response = await fetch('board.json', {cache: 'no-store'}).catch(() => null);
    if (!response || !response.ok) return;
    const board = await response.json().catch(() => null);
    if (!board || typeof board.upload !== 'string') return;
    api = new URL(board.upload, location.href).href;
    button.hidden = false;
    button.disabled = true;
    button.addEventListener('click', upload);
    // A file kept from an earlier visit is offered again, with its receipt when it has one.
    const kept = await self.corvoPage.storageReady;
    if (kept && !current) await offer(await self.corvoPage.keptFile(kAnswerFile));
  }

  document.addEventListener('corvo:file-created', (event) => {
    if (event.detail.name !== kAnswerFile || uploading) return;
    current = null;
    button.hidden = false;
    button.disabled = true;
    say('');
  });
  document.addEventListener('corvo:file-closed', (event) => {
    if (event.detail.name === kAnswerFile && !uploading) offer(event.detail.bytes);
  });
  self.corvoUpload = {upload};
  start().catch((error) => console.error('corvo: no upload:', error));
})();
