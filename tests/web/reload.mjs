// A reload in the middle of an answer loses no typed byte: the artist's answers up to the fifth,
// half of it typed, then a reload. The next run keeps the earlier file as vododara.app.~1~ with
// every byte recorded before the reload (none of them written yet: they were all in the 128-byte
// buffer), the same bytes a terminal run ended by a hang-up there leaves: a part of the
// terminal's file from its start.
// Usage: node reload.mjs --site <folder> --npm <folder> --fixtures <folder>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);
const kHalfAnswer = 'Voice # - 555-';

const run = await web.start();
try {
  const page = await web.open(run);
  await web.startQuestionnaire(page, 0);
  for (const groups of answers.slice(0, 4)) await web.answer(page, groups);
  // Half an answer typed, not yet ended with Enter, once the program has caught up with the keys.
  await web.typeText(page, '555-');
  await web.waitForText(page, '555-', 120);
  const recorded = expected.subarray(0, expected.indexOf(kHalfAnswer) + kHalfAnswer.length);
  const written = await page.evaluate(() => self.corvoPage.writtenFile('vododara.app').length);
  if (written !== 0) web.fail(`${written} bytes written before the reload, expected none yet`);
  // The program's wait after the last key stores its unwritten bytes; a moment for the commit.
  await page.waitForTimeout(500);
  await page.reload();
  await page.waitForFunction(() => self.corvoProgram !== undefined);
  await web.startQuestionnaire(page, 0);
  await web.answer(page, ['Enter']);
  web.sameBytes(await web.storedFile(page, 'vododara.app.~1~'), recorded,
                'the earlier file kept by the next run');
  console.log(`PASS: ${recorded.length} bytes kept`);
} finally {
  await run.close();
}
