// A second tab of the page is another copy: while the first tab's questionnaire holds the
// answer file, the second one's ends with "Runtime error 107" as it opens the file (at the
// menu's Enter), with a sentence below that says why, and the first goes on to write its answer.
// Usage: node second_tab.mjs --site <folder> --npm <folder>
import * as web from './harness.mjs';

const run = await web.start();
try {
  const first = await web.open(run);
  await web.startQuestionnaire(first, 0);
  await web.typeText(first, 'raven');
  await web.sendKey(first, 'Enter');
  await first.waitForTimeout(500);

  // A tab in the background runs its timers slowly (Chromium's throttling of hidden tabs
  // without sound): the tab the keys go to is brought to the front.
  const second = await web.open(run);
  await second.bringToFront();
  await web.waitForText(second, 'Select an output device');
  await second.keyboard.press('p');
  await web.waitForText(second, 'APPLY AS ARTIST');
  await web.sendKey(second, 'Enter');
  const exitCode = await web.waitForEnd(second, 60);
  if (exitCode !== 107) web.fail(`the second tab ended with ${exitCode}, expected 107`);
  const said = await second.evaluate(() => document.getElementById('status').textContent);
  if (!/^Runtime error 107 at [0-9A-F]{4}:[0-9A-F]{4}\.\nAnother tab of this page holds the interview/
      .test(said)) {
    web.fail(`the second tab said ${JSON.stringify(said)}`);
  }

  await first.bringToFront();
  await web.typeText(first, 'Ada');
  await web.sendKey(first, 'Enter');
  await web.waitForText(first, 'Ada');
  await first.waitForTimeout(1000);
  if (await first.evaluate(() => document.body.dataset.exitCode !== undefined)) {
    web.fail('the first tab ended');
  }
  console.log('PASS');
} finally {
  await run.close();
}
