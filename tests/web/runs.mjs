// A whole run of one role in the browser (roles 0 to 3: artist, writer, coder, musician): the
// keys of the terminal recording of tests/reader/fixtures (record.sh) sent as key events leave
// a vododara.app, in IndexedDB and as the download, byte for byte the terminal's.
// Usage: node runs.mjs --site <folder> --npm <folder> --fixtures <folder> --role <0..3>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const kFixtures = ['artist.app', 'writer.app', 'coder.app', 'musician.app'];

// The answers of the role in record.sh: one list of key groups per answer line.
function recordedAnswers(script, role) {
  const lines = script.split('\n');
  const answers = [];
  let inRole = false;
  for (const line of lines) {
    const label = line.match(/^ {4}([0-9 |]+)\)$/);
    if (label) {
      inRole = label[1].split('|').map((r) => Number(r.trim())).includes(role);
      continue;
    }
    if (/^ {8};;/.test(line)) inRole = false;
    const answer = line.match(/^ {8}answer (.*)$/);
    if (!inRole || !answer) continue;
    const groups = [];
    for (const [, quoted, bare] of answer[1].matchAll(/"([^"]*)"|(\S+)/g)) {
      let group = quoted ?? bare;
      group = group.replace(/\$\(printf 'x%\.0s' \$\(seq ([0-9]+)\)\)/, (_, n) => 'x'.repeat(n));
      groups.push(group);
    }
    answers.push(groups);
  }
  return answers;
}

const {fixtures, role: roleText} = web.options();
const role = Number(roleText);
const expected = fs.readFileSync(path.join(fixtures, kFixtures[role]));
const answers = recordedAnswers(fs.readFileSync(path.join(fixtures, 'record.sh'), 'utf8'), role);
if (answers.length === 0) web.fail(`no answers for role ${role} in record.sh`);

const run = await web.start();
try {
  const page = await web.open(run);
  await web.waitForText(page, 'Select an output device');
  await page.keyboard.press('p');
  await web.waitForText(page, 'APPLY AS ARTIST');
  for (let i = 0; i < role; ++i) await web.sendKey(page, 'Right');
  await web.sendKey(page, 'Enter');
  await web.waitForText(page, 'Whats your handle?');
  for (const groups of answers) {
    for (const group of groups) {
      if (group.startsWith('-l')) {
        await web.typeText(page, group.slice(2));
      } else {
        await web.sendKey(page, group);
      }
      await page.waitForTimeout(300);
    }
  }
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
