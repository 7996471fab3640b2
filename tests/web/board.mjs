// A whole Artist run in the browser against corvo-board serve: the page finds the board through
// board.json and offers "Upload to Hollowmere" once the answer file is closed; offline, the
// upload waits for the network; the first upload's answer is lost on the way (the board stored it, the page sees a failed network), so the page
// sends it again with the same Idempotency-Key and is given the same receipt. A reload shows the
// receipt again; the board holds one application, byte for byte the terminal's file.
// Usage: node board.mjs --site <folder> --npm <folder> --fixtures <folder> --board <corvo-board>
//        [--shot <png>]  (the page after the upload, for the README)
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures, board: boardProgram, site, shot} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);
if (!fs.existsSync(boardProgram)) web.skip('no corvo-board');
if (!fs.existsSync(path.join(site ?? '', 'corvo.wasm'))) web.skip('no web build (./dev.sh web)');

// The board on 127.0.0.1 with an ephemeral port; resolves once it says where it listens.
function startBoard(data) {
  const child = spawn(boardProgram, ['serve', '--data', data, '--site', site, '--listen',
                                     '127.0.0.1:0', '--uploads-per-hour', '0'],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the board did not start: ${output}`)), 10000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/listening on (http:\/\/\S+)/);
      if (!match) return;
      clearTimeout(timer);
      resolve({
        url: match[1],
        close() { child.kill('SIGTERM'); },
        ended: new Promise((done) => child.on('exit', (code) => done(code))),
      });
    });
    child.on('exit', (code) => reject(new Error(`the board ended with ${code}: ${output}`)));
  });
}

const data = fs.mkdtempSync(path.join(os.tmpdir(), 'corvo-board-web-'));
const board = await startBoard(data);
const run = await web.start(null, board);
try {
  const page = await web.open(run, board.url);
  await page.waitForSelector('#upload:not([hidden])', {timeout: 10000});
  if (!(await page.isDisabled('#upload'))) web.fail('the upload is offered before the file is closed');
  await web.startQuestionnaire(page, 0);
  for (const groups of answers) await web.answer(page, groups);
  const exitCode = await web.waitForEnd(page);
  if (exitCode !== 0) web.fail(`the run ended with ${exitCode}, expected 0`);
  await page.waitForSelector('#upload:not([disabled])', {timeout: 10000});

  // The first upload reaches the board, but its answer is lost.
  const keys = [];
  let lost = false;
  await page.route('**/api/applications', async (route) => {
    keys.push(route.request().headers()['idempotency-key']);
    if (lost) return route.continue();
    lost = true;
    await route.fetch();
    return route.abort('connectionreset');
  });
  // Offline first: the upload waits for the network, then goes.
  await run.context.setOffline(true);
  await page.click('#upload');
  await page.waitForFunction(
      () => document.getElementById('upload-status').textContent.startsWith('Offline'), null,
      {timeout: 10000});
  if (keys.length !== 0) web.fail('the page sent the upload while offline');
  await run.context.setOffline(false);
  await page.waitForFunction(
      () => /receipt [0-9A-Z]{5}-[0-9A-Z]{5}/.test(document.getElementById('upload-status').textContent),
      null, {timeout: 30000});
  const status = await page.textContent('#upload-status');
  const receipt = status.match(/receipt (\S+)/)[1];
  if (keys.length !== 2 || keys[0] !== keys[1] || !/^[0-9a-f]{32}$/.test(keys[0])) {
    web.fail(`the upload was not retried once with the same key: ${JSON.stringify(keys)}`);
  }
  await page.unroute('**/api/applications');
  if (shot) {
    await page.setViewportSize({width: 1280, height: 880});
    await page.screenshot({path: shot});
  }

  await page.reload();
  await page.waitForFunction(() => self.corvoProgram !== undefined);
  await page.waitForFunction(
      (code) => document.getElementById('upload-status').textContent.includes(code), receipt,
      {timeout: 10000});
  if (!(await page.isDisabled('#upload'))) web.fail('the uploaded file is offered again');

  board.close();
  if ((await board.ended) !== 0) web.fail('the board did not end cleanly');
  const rows = JSON.parse(execFileSync('sqlite3', [
    '-json', '-readonly', path.join(data, 'board.sqlite'),
    'SELECT receipt, idempotency_key AS key, hex(bytes) AS bytes FROM applications',
  ]).toString() || '[]');
  if (rows.length !== 1) web.fail(`the board holds ${rows.length} applications, expected 1`);
  if (rows[0].receipt !== receipt || rows[0].key !== keys[0]) {
    web.fail(`the board filed it as ${rows[0].receipt} (${rows[0].key})`);
  }
  web.sameBytes(Buffer.from(rows[0].bytes, 'hex'), expected, 'the uploaded vododara.app');
  console.log(`PASS: receipt ${receipt}`);
} finally {
  await run.close();
  fs.rmSync(data, {recursive: true, force: true});
}
