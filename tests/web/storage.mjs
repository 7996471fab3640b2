// Storage that tells the truth. With the origin's quota set just above its usage after the first
// question (Chromium's Storage.overrideQuotaForOrigin), the store of the first whole buffer is
// refused and the run stops with the full disk's code and line; nothing says the file is kept.
// With no IndexedDB (a site where opening it throws), the page says before the first question
// that the application is kept only by its download, the run goes on, and the end offers the
// whole file without saying it is kept.
// Usage: node storage.mjs --site <folder> --npm <folder> --fixtures <folder>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);

const statusOf = (page) => page.textContent('#status');

async function quotaFull(run) {
  const page = await web.open(run);
  await web.startQuestionnaire(page, 0);
  await web.answer(page, answers[0]);
  const session = await page.context().newCDPSession(page);
  const origin = new URL(run.url).origin;
  const {usage} = await session.send('Storage.getUsageAndQuota', {origin});
  await session.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: usage + 1});
  for (const groups of answers.slice(1)) {
    if (await page.evaluate(() => document.body.dataset.exitCode !== undefined)) break;
    await web.answer(page, groups);
  }
  const exitCode = await web.waitForEnd(page, 60);
  const said = await statusOf(page);
  if (exitCode !== 101 || !/^Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\./.test(said)) {
    web.fail(`with the quota used up the run ended ${exitCode}, saying ${JSON.stringify(said)}`);
  }
  if (/kept/.test(said)) web.fail(`with the quota used up the end says ${JSON.stringify(said)}`);
  await session.detach();
  await page.close();
}

async function noDatabase(run) {
  const context = await run.browser.newContext({acceptDownloads: true});
  await context.addInitScript(() => {
    Object.defineProperty(self, 'indexedDB', {
      get() { throw new DOMException('The site is blocked from storing data.', 'SecurityError'); },
    });
  });
  const page = await web.open({...run, context});
  await web.startQuestionnaire(page, 0);
  const warned = await statusOf(page);
  if (!/kept only by its download/.test(warned)) web.fail(`no warning: ${JSON.stringify(warned)}`);
  for (const groups of answers) await web.answer(page, groups);
  const exitCode = await web.waitForEnd(page);
  if (exitCode !== 0) web.fail(`without IndexedDB the run ended with ${exitCode}`);
  const said = await statusOf(page);
  if (/is kept/.test(said)) web.fail(`without IndexedDB the end says ${JSON.stringify(said)}`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  web.sameBytes(fs.readFileSync(await download.path()), expected, 'the download without IndexedDB');
  await context.close();
}

const run = await web.start();
try {
  await quotaFull(run);
  await noDatabase(run);
  console.log('PASS');
} finally {
  await run.close();
}
