// The four built-in screens drawn by the rasterizer in WebAssembly on a canvas in Chromium,
// pixel for pixel the previews in docs/screens (ImageMagick's compare counts the differing
// pixels).
// Usage: node screens.mjs --site <folder> --npm <folder> --probe <folder> --screens <folder>
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as web from './harness.mjs';

const {probe, screens} = web.options();
const kScreens = ['title', 'menu', 'questionnaire', 'goodbye'];

const run = await web.start(probe);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvo-screens-'));
try {
  const page = await web.open(run, run.url, () => self.probeReady === true);
  for (const [index, name] of kScreens.entries()) {
    const url = await page.evaluate((screen) => self.showScreen(screen), index);
    const drawn = path.join(folder, `${name}.png`);
    fs.writeFileSync(drawn, Buffer.from(url.split(',')[1], 'base64'));
    // compare says the count on standard error.
    const compared = spawnSync('compare', ['-metric', 'AE', drawn, path.join(screens, `${name}.png`),
                                           'null:'], {encoding: 'utf8'});
    const differing = `${compared.stderr ?? ''}${compared.error ?? ''}`.trim();
    if (compared.status !== 0 || differing !== '0') web.fail(`${name}: ${differing} pixels differ`);
  }
  console.log('PASS');
} finally {
  fs.rmSync(folder, {recursive: true, force: true});
  await run.close();
}
