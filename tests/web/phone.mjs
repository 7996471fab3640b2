// A phone-sized run (390 x 844, touch): a tap on the screen focuses the field that brings up the
// phone's keyboard, the text comes as input events the way a soft keyboard sends it (committed
// text, deletions, line breaks), the menu is worked with the touch keys, one answer is pasted,
// and the file is byte for byte the terminal's for the same keys. The page fits the phone held
// either way: nothing wider than the screen.
// Usage: node phone.mjs --site <folder> --npm <folder> --fixtures <folder>
import fs from 'node:fs';
import path from 'node:path';
import * as web from './harness.mjs';

const {fixtures} = web.options();
const expected = fs.readFileSync(path.join(fixtures, 'artist.app'));
const answers = web.recordedAnswers(fixtures, 0);
const kPastedAnswer = 10;  // "I draw every day."

async function fitsWidth(page, what) {
  const widths = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth, window: innerWidth,
    nav: document.querySelector('nav').getBoundingClientRect().right,
  }));
  if (widths.page > widths.window || widths.nav > widths.window) {
    web.fail(`${what}: ${JSON.stringify(widths)}`);
  }
}

// What a soft keyboard sends: text committed into the focused field, a deletion, a line break.
const typeIn = (page, text) => page.keyboard.insertText(text);
const deleteBack = (page) => page.evaluate(() => {
  document.getElementById('typing').dispatchEvent(new InputEvent(
      'beforeinput', {inputType: 'deleteContentBackward', cancelable: true, bubbles: true}));
});
const lineBreak = (page) => page.evaluate(() => {
  document.getElementById('typing').dispatchEvent(new InputEvent(
      'beforeinput', {inputType: 'insertLineBreak', cancelable: true, bubbles: true}));
});
const paste = (page, text) => page.evaluate((pasted) => {
  const data = new DataTransfer();
  data.setData('text/plain', pasted);
  document.getElementById('typing').dispatchEvent(
      new ClipboardEvent('paste', {clipboardData: data, cancelable: true, bubbles: true}));
}, text);

const run = await web.start();
try {
  const context = await run.browser.newContext({
    viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true, acceptDownloads: true,
  });
  const page = await web.open({...run, context});
  await fitsWidth(page, 'held upright');
  await page.setViewportSize({width: 844, height: 390});
  await fitsWidth(page, 'held sideways');
  await page.setViewportSize({width: 390, height: 844});
  if (!(await page.isVisible('#touch-keys'))) web.fail('no touch keys on a touch screen');

  await web.waitForText(page, 'Select an output device');
  await page.tap('#screen');
  const focused = await page.evaluate(() => document.activeElement?.id);
  if (focused !== 'typing') web.fail(`a tap focuses "${focused}", not the typing field`);
  await typeIn(page, 'p');
  await web.waitForText(page, 'APPLY AS ARTIST');
  // Right and Left on the touch keys, then Enter.
  await page.tap('#touch-keys [data-key=ArrowRight]');
  await page.tap('#touch-keys [data-key=ArrowLeft]');
  await page.tap('#touch-keys [data-key=Enter]');
  await web.waitForText(page, 'Whats your handle?');

  for (const [index, groups] of answers.entries()) {
    for (const group of groups) {
      if (index === kPastedAnswer && group.startsWith('-l')) {
        await paste(page, group.slice(2));
      } else if (group.startsWith('-l')) {
        await typeIn(page, group.slice(2));
      } else if (group === 'BSpace') {
        await deleteBack(page);
      } else if (group === 'Enter') {
        await lineBreak(page);
      } else {
        web.fail(`no soft keyboard's way for ${group}`);
      }
      await page.waitForTimeout(300);
    }
  }
  const exitCode = await web.waitForEnd(page);
  if (exitCode !== 0) web.fail(`the run ended with ${exitCode}, expected 0`);
  web.sameBytes(await web.storedFile(page, 'vododara.app'), expected, 'vododara.app from the phone');
  const value = await page.evaluate(() => document.getElementById('typing').value);
  if (value !== '') web.fail(`the typing field kept ${JSON.stringify(value)}`);
  await fitsWidth(page, 'at the end');
  console.log('PASS');
} finally {
  await run.close();
}
