// A whole run of one role in the browser (roles 0 to 3: artist, writer, coder, musician): the
// keys of the terminal recording of tests/reader/fixtures (record.sh) sent as key events leave
// a vododara.app, in IndexedDB and as the download, byte for byte the terminal's.
// Usage: node runs.mjs --site <folder> --npm <folder> --fixtures <folder> --role <0..3>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const kFixtures = ['artist.app', 'writer.app', 'coder.app', 'musician.app'];

const {fixtures, role: roleText} = web.options();
const role = Number(roleText);
const expected = fs.readFileSync(path.join(fixtures, kFixtures[role]));
const answers = web.recordedAnswers(fixtures, role);

const run = await web.start();
try {
  const page = await web.open(run);
  await web.startQuestionnaire(page, role);
  for (const groups of answers) await web.answer(page, groups);
  const exitCode = await web.waitForEnd(page);
  if (exitCode !== 0) web.fail(`the run ended with ${exitCode}, expected 0`);
  web.sameBytes(await web.storedFile(page, 'vododara.app'), expected, 'vododara.app in IndexedDB');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  if (download.suggestedFilename() !== 'vododara.app') {
    web.fail(`the download is named ${download.suggestedFilename()}`);
  }
  web.sameBytes(fs.readFileSync(await download.path()), expected, 'the downloaded vododara.app');
  console.log('PASS');
} finally {
  await run.close();
}
