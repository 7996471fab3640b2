// The canvas at a scale that is not whole (a 1920 x 1080 tab: 1.935 across, 2.612 down): it holds
// a pixel for each device pixel of its box, and every canvas pixel that lies wholly inside one
// frame pixel has exactly that pixel's colour, at the first screen and again after the run has
// redrawn changed rows many times (the device prompt, the wipe, the title's fades, the menu).
// Usage: node canvas.mjs --site <folder> --npm <folder>
import * as web from './harness.mjs';

// In the page: the canvas's size against its box, and the pixels inside one frame pixel that
// differ from it.
function sharpness() {
  const canvas = document.getElementById('screen');
  const width = canvas.width;
  const height = canvas.height;
  const box = canvas.getBoundingClientRect();
  const shown = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, width, height).data.buffer);
  const frame = new Uint32Array(self.corvoPage.framePixels().buffer);
  // The first frame pixel that canvas pixel i covers, and whether it covers the next too.
  const covers = (i, size, frameSize) => {
    const at = Math.floor(i * frameSize / size);
    return [at, i * frameSize + frameSize > (at + 1) * size];
  };
  let inside = 0;
  let wrong = 0;
  let first = '';
  for (let y = 0; y < height; ++y) {
    const [row, acrossRows] = covers(y, height, 400);
    if (acrossRows) continue;
    for (let x = 0; x < width; ++x) {
      const [column, acrossColumns] = covers(x, width, 720);
      if (acrossColumns) continue;
      ++inside;
      if (shown[y * width + x] !== frame[row * 720 + column]) {
        if (wrong++ === 0) first = `${x}, ${y}`;
      }
    }
  }
  return {width, height, boxWidth: Math.round(box.width * devicePixelRatio),
          boxHeight: Math.round(box.height * devicePixelRatio), inside, wrong, first};
}

function check(what, got) {
  // The box's size in device pixels as the layout rounds it may differ from its CSS size's by one.
  if (Math.abs(got.width - got.boxWidth) > 1 || Math.abs(got.height - got.boxHeight) > 1) {
    web.fail(`${what}: the canvas is ${got.width} x ${got.height}, its box ${got.boxWidth} x ${got.boxHeight}`);
  }
  if (got.width % 720 === 0 || got.inside === 0) web.fail(`${what}: the scale is whole or empty`);
  if (got.wrong !== 0) {
    web.fail(`${what}: ${got.wrong} of ${got.inside} pixels inside one frame pixel differ, first at ${got.first}`);
  }
  console.log(`${what}: ${got.width} x ${got.height}, ${got.inside} pixels inside one frame pixel, all exact`);
}

const run = await web.start();
try {
  const context = await run.browser.newContext({viewport: {width: 1920, height: 1080}});
  const page = await context.newPage();
  page.on('pageerror', (error) => web.fail(`the page threw: ${error.message}`));
  await page.goto(run.url);
  await page.waitForFunction(() => self.corvoProgram !== undefined);
  await web.waitForText(page, 'Select an output device');
  check('the device prompt', await page.evaluate(sharpness));
  await page.keyboard.press('p');
  await web.waitForText(page, 'APPLY AS ARTIST');
  await page.waitForTimeout(1500);
  check('the menu', await page.evaluate(sharpness));
  console.log('PASS');
} finally {
  await run.close();
}
