// The end of a run in the browser: the download offered during the closing message gives what
// its label says (the file as written so far), the one after the close the whole file; once the
// program has ended, Tab and Enter reach the page's own controls; an earlier application is
// listed at the end (name, size, date) and downloads as it was kept (as vododara-1.app: browsers
// change a name that ends in ~).
// Usage: node end.mjs --site <folder> --npm <folder> --fixtures <folder>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);
const earlier = Buffer.from('Corvo Artist Application\r\nUser Handle - crow\r\r\n', 'latin1');

// Clicks the element, or presses Enter on it with focus; gives the label and the bytes.
async function downloaded(page, how) {
  const label = await page.textContent('#download');
  const [download] = await Promise.all([page.waitForEvent('download'), how()]);
  return {label, name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

function sizeIn(label) {
  const size = label.match(/\(([0-9]+) bytes\)/);
  if (!size) web.fail(`the label "${label}" gives no size`);
  return Number(size[1]);
}

const run = await web.start();
try {
  const page = await web.open(run);
  // An application from an earlier visit, stored as the page stores it.
  await page.evaluate(async (bytes) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('corvo', 1);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const transaction = db.transaction('files', 'readwrite');
    transaction.objectStore('files').put(new Uint8Array(bytes), 'vododara.app');
    await new Promise((resolve) => { transaction.oncomplete = resolve; });
    db.close();
  }, Array.from(earlier));
  await web.startQuestionnaire(page, 0);
  for (const groups of answers) await web.answer(page, groups);

  await web.waitForText(page, 'Thanks for filling out');
  const during = await downloaded(page, () => page.click('#download'));
  if (!/as written so far/.test(during.label)) web.fail(`during the run the link says "${during.label}"`);
  if (during.bytes.length !== sizeIn(during.label) || during.bytes.length >= expected.length) {
    web.fail(`during the run: ${during.bytes.length} bytes for "${during.label}"`);
  }
  web.sameBytes(during.bytes, expected.subarray(0, during.bytes.length), 'the file as written so far');

  const exitCode = await web.waitForEnd(page);
  if (exitCode !== 0) web.fail(`the run ended with ${exitCode}, expected 0`);
  const said = await page.textContent('#status');
  if (!/kept in this browser/.test(said)) web.fail(`the end says ${JSON.stringify(said)}`);

  // The keyboard: the end focuses the download, Enter on it downloads the whole file.
  const focused = () => page.evaluate(() => document.activeElement?.id ?? '');
  if ((await focused()) !== 'download') web.fail(`the end focuses "${await focused()}"`);
  const after = await downloaded(page, () => page.keyboard.press('Enter'));
  if (!/the whole file/.test(after.label) || sizeIn(after.label) !== expected.length) {
    web.fail(`after the close the link says "${after.label}"`);
  }
  if (after.name !== 'vododara.app') web.fail(`the download is named ${after.name}`);
  web.sameBytes(after.bytes, expected, 'the whole file');

  // The earlier application in the end's list, reached with Tab, downloaded with Enter.
  const item = await page.textContent('#earlier li');
  if (!new RegExp(`^vododara\\.app\\.~1~ ${earlier.length} bytes, \\S`).test(item)) web.fail(`the earlier one is listed as "${item}"`);
  let reached = false;
  for (let i = 0; i < 10 && !reached; ++i) {
    await page.keyboard.press('Tab');
    reached = await page.evaluate(() => document.activeElement?.textContent === 'vododara.app.~1~');
  }
  if (!reached) web.fail('Tab does not reach the earlier application');
  const [kept] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
  if (kept.suggestedFilename() !== 'vododara-1.app') web.fail(`named ${kept.suggestedFilename()}`);
  web.sameBytes(fs.readFileSync(await kept.path()), earlier, 'the earlier application');

  // Shift+Tab back to "Start again"; Enter starts a new run.
  reached = false;
  for (let i = 0; i < 10 && !reached; ++i) {
    await page.keyboard.press('Shift+Tab');
    reached = (await focused()) === 'again';
  }
  if (!reached) web.fail('Tab does not reach "Start again"');
  await Promise.all([page.waitForEvent('load'), page.keyboard.press('Enter')]);
  await page.waitForFunction(() => self.corvoProgram !== undefined);
  await web.waitForText(page, 'Select an output device');
  console.log('PASS');
} finally {
  await run.close();
}
