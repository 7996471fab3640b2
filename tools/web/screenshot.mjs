// Takes the README's picture of the page in Chromium: the role menu under its credits line, the
// page's links below it, at 960 x 760.
// Usage: node tools/web/screenshot.mjs --site build-web/site --npm .cache/web/npm/node_modules
//        --output docs/web.png
import * as web from '../../tests/web/harness.mjs';

const {output} = web.options();
const run = await web.start();
try {
  const page = await web.open(run);
  await page.setViewportSize({width: 960, height: 760});
  await web.waitForText(page, 'Select an output device');
  await page.keyboard.press('p');
  await web.waitForText(page, 'APPLY AS ARTIST');
  await page.waitForTimeout(6000);
  await page.screenshot({path: output});
} finally {
  await run.close();
}
