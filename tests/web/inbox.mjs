// The inbox page in Chromium, served by the real corvo-board on 127.0.0.1: a member logs in
// with the token (keyboard only), sees the uploaded application in the list, opens it; its
// text form is corvo-read's, its replay ends on a frame pixel for pixel the native replay's last
// frame as the rasterizer draws it (in the phase of the cursor's blink the page shows), and its
// download is the uploaded file byte for byte. A wrong token gets nothing.
// Usage: node inbox.mjs --site <folder> --npm <folder> --board <corvo-board> --read <corvo-read>
//                       --frame <replay_frame> --fixtures <folder>
import {spawn, spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as web from './harness.mjs';

const {site, npm, board, read, frame, fixtures} = web.options();
const kFixture = 'artist.app';

if (!site || !fs.existsSync(path.join(site, 'inbox', 'corvo-inbox.wasm'))) web.skip('no web build (./dev.sh web)');
if (!fs.existsSync('/usr/bin/chromium')) web.skip('no /usr/bin/chromium');
let chromium;
try {
  ({chromium} = createRequire(path.join(path.resolve(npm ?? '.'), 'x'))('playwright-core'));
} catch {
  web.skip('no playwright-core (./dev.sh web installs it)');
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvo-inbox-'));
const data = path.join(folder, 'data');
fs.mkdirSync(data);
const fixture = path.join(fixtures, kFixture);
const uploaded = fs.readFileSync(fixture);

function run(program, args) {
  const ran = spawnSync(program, args, {encoding: 'latin1', timeout: 30000});
  if (ran.status !== 0) web.fail(`${program} ${args.join(' ')}: ${ran.stderr}${ran.error ?? ''}`);
  return ran.stdout;
}

// The board on an ephemeral port; resolves to its URL once it says where it listens.
function startBoard() {
  const child = spawn(board, ['serve', '--data', data, '--site', path.resolve(site),
                              '--listen', '127.0.0.1:0'], {stdio: ['ignore', 'pipe', 'pipe']});
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error(`the board did not start: ${said}`)), 10000);
    const listen = (chunk) => {
      said += chunk;
      const found = said.match(/listening on (http:\/\/\S+)/);
      if (found) {
        clearTimeout(timer);
        resolve({child, url: found[1].replace(/\/?$/, '/')});
      }
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', () => reject(new Error(`the board ended: ${said}`)));
  });
}

const token = run(board, ['member', 'add', 'alice', '--data', data]).trim();
// The native replay's last frame, in both phases of the cursor.
const expected = path.join(folder, 'native');
run(frame, [fixture, expected]);
const expectedRows = fs.readFileSync(`${expected}.txt`, 'latin1').split('\n').slice(0, 25);
// corvo-read's text of the file, after the file's name.
const readerText = run(read, [fixture]);
const textAfterName = (text) => text.slice(text.indexOf(': '));

const served = await startBoard();
let browser = null;
try {
  const sent = await fetch(new URL('api/applications', served.url), {method: 'POST', body: uploaded});
  if (sent.status !== 201) web.fail(`the upload was answered ${sent.status}`);
  const {receipt} = await sent.json();

  browser = await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  const context = await browser.newContext({acceptDownloads: true, viewport: {width: 1000, height: 900}});
  const page = await context.newPage();
  page.on('pageerror', (error) => web.fail(`the page threw: ${error.message}`));
  await page.goto(new URL('inbox/', served.url).href);

  // A wrong token: refused, and no list.
  await page.focus('#token');
  await page.keyboard.type('not-a-token');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /did not accept/.test(document.getElementById('status').textContent));
  if (await page.isVisible('#inbox')) web.fail('the list shows after a wrong token');

  // The member's token, typed and sent with the keyboard.
  await page.focus('#token');
  await page.keyboard.type(token);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`tr[data-receipt="${receipt}"]`);
  const row = await page.textContent(`tr[data-receipt="${receipt}"]`);
  for (const want of ['artist', 'new']) {
    if (!row.includes(want)) web.fail(`the list's row lacks "${want}": ${row}`);
  }
  const kept = await page.evaluate(() => ({session: Object.keys(sessionStorage).length,
                                           local: Object.keys(localStorage).length}));
  if (kept.session !== 1 || kept.local !== 0) web.fail(`the token is kept as ${JSON.stringify(kept)}`);

  await page.focus(`tr[data-receipt="${receipt}"] button:first-of-type`);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('text').textContent.length > 0);
  const shownText = await page.textContent('#text');
  if (textAfterName(shownText) !== textAfterName(readerText)) {
    web.fail(`the text form differs from corvo-read's:\n${shownText}\n---\n${readerText}`);
  }
  await page.waitForFunction(() => /read/.test(document.querySelector('tr[data-receipt] td:nth-child(6)').textContent));

  // Any key skips to the next answer: one a little apart for each answer, then the last frame.
  await page.waitForFunction(() => self.corvoReplay !== undefined && document.activeElement.id === 'screen');
  const sameRows = () => page.evaluate((rows) => {
    try {
      const shown = self.corvoReplay.screenRows();
      return shown.every((line, i) => line === rows[i]);
    } catch {
      return false;
    }
  }, expectedRows);
  for (let i = 0; i < 15 && !(await sameRows()); ++i) {
    await page.keyboard.press('Space');
    await page.waitForTimeout(250);
  }
  const until = Date.now() + 60000;
  while (!(await sameRows())) {
    if (Date.now() > until) web.fail('the replay did not reach its last screen');
    await page.waitForTimeout(200);
  }
  await page.waitForTimeout(300);
  const drawn = path.join(folder, 'drawn.png');
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  fs.writeFileSync(drawn, Buffer.from(url.split(',')[1], 'base64'));
  const differing = ['on', 'off'].map((phase) => {
    const compared = spawnSync('compare', ['-metric', 'AE', drawn, `${expected}-${phase}.png`, 'null:'],
                               {encoding: 'utf8'});
    return `${compared.stderr ?? ''}${compared.error ?? ''}`.trim();
  });
  if (!differing.includes('0')) {
    web.fail(`the last frame differs from the native one: ${differing.join(' / ')} pixels`);
  }

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  if (!/^[A-Za-z0-9._-]+\.app$/.test(download.suggestedFilename())) {
    web.fail(`the download is named ${download.suggestedFilename()}`);
  }
  web.sameBytes(fs.readFileSync(await download.path()), uploaded, 'the downloaded application');
  console.log(`PASS: the last frame differs from the native one's in ${differing.join(' / ')} ` +
              'pixels (cursor shown / hidden)');
} finally {
  if (browser) await browser.close();
  served.child.kill('SIGTERM');
  fs.rmSync(folder, {recursive: true, force: true});
}
