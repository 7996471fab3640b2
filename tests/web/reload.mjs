// A reload in the middle of an answer keeps every byte the program wrote before it: the artist's
// answers up to the comments, then a reload; IndexedDB still holds what the page had written, a
// part of the terminal's file from its start. The next run keeps it as vododara.app.~1~.
// Usage: node reload.mjs --site <folder> --npm <folder> --fixtures <folder>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);

const run = await web.start();
try {
  const page = await web.open(run);
  await web.startQuestionnaire(page, 0);
  for (const groups of answers.slice(0, -3)) await web.answer(page, groups);
  // Half an answer typed, not yet ended with Enter, once the program has caught up with the keys.
  await web.typeText(page, 'Backsp');
  await web.waitForText(page, 'Backsp', 120);
  const written = await page.evaluate(() => Array.from(self.corvoPage.writtenFile('vododara.app')));
  if (written.length < 128) web.fail(`only ${written.length} bytes written before the reload`);
  web.sameBytes(written, expected.subarray(0, written.length), 'the bytes written before the reload');
  await page.reload();
  await page.waitForFunction(() => self.corvoProgram !== undefined);
  web.sameBytes(await web.storedFile(page, 'vododara.app'), Buffer.from(written),
                'vododara.app after the reload');
  await web.startQuestionnaire(page, 0);
  await web.answer(page, ['Enter']);
  web.sameBytes(await web.storedFile(page, 'vododara.app.~1~'), Buffer.from(written),
                'the earlier file kept by the next run');
  console.log(`PASS: ${written.length} bytes kept`);
} finally {
  await run.close();
}
