// The browser page's figures, as rows of the README's benchmark table: the bytes a first visit
// transfers (each file gzipped, as a web server sends it), the time from the page's start to the
// program's first frame (median of runs), and the CPU of Chromium's renderer process while the
// program waits at the menu with the music playing, beside a bare page that puts one changed row
// of the same canvas on the screen as often as the credits line scrolls (Chromium's own cost of
// showing a canvas change, 12.5 times a second).
// Usage: node bench/web_bench.mjs --site build-web/site --npm .cache/web/npm/node_modules
//        [--seconds 30] [--runs 5] [--device h (p: no sound)]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as web from '../tests/web/harness.mjs';

const named = web.options();
const seconds = Number(named.seconds ?? 30);
const runs = Number(named.runs ?? 5);
// The bare page: one row of a 720 x 400 canvas, shown at 4:3, changed every 80 ms.
const kBarePage = `<!DOCTYPE html><html><body style="margin:0;background:#000">
<canvas id="c" width="720" height="400" style="width:960px;height:720px;image-rendering:pixelated">
</canvas><script>
const context = document.getElementById('c').getContext('2d', {alpha: false});
const frame = context.createImageData(720, 400);
let step = 0;
setInterval(() => {
  for (let i = 0; i < 720 * 16 * 4; ++i) frame.data[32 * 720 * 4 + i] = (i + step) & 255;
  ++step;
  context.putImageData(frame, 0, 0, 0, 32, 720, 16);
}, 80);
</script></body></html>`;
const kTicksPerSecond = 100;

// The CPU ticks (user and system) of a process so far; null once it has ended (the renderer of a
// page closed just before can still be going away).
function ticks(pid) {
  let stat;
  try {
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
  const fields = stat.split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// The browser's renderer processes: its children whose command line says so.
function renderers() {
  return fs.readdirSync('/proc').filter((pid) => /^[0-9]+$/.test(pid)).filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
      return false;
    }
  });
}

const run = await web.start();
try {
  // A first visit: every file the page fetches, gzipped.
  const page = await web.open(run);
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname).concat(['/index.html']));
  let plain = 0;
  let gzipped = 0;
  for (const name of new Set(fetched)) {
    const file = path.join(run.site, name);
    if (!fs.existsSync(file)) continue;
    const bytes = fs.readFileSync(file);
    plain += bytes.length;
    gzipped += zlib.gzipSync(bytes, {level: 9}).length;
  }
  const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
  console.log(`| web page | first visit, every file the page fetches, gzipped | - | ${kb(gzipped)} ` +
              `(${kb(plain)} unpacked) | - | < 700 KB | ${gzipped < 700 * 1024 ? 'met' : 'MISSED'} |`);
  await page.close();

  // Load to the first frame: the navigation's start to the first frame the program draws.
  const firsts = [];
  for (let i = 0; i < runs; ++i) {
    const timed = await run.context.newPage();
    await timed.addInitScript(() => {
      self.addEventListener('DOMContentLoaded', () => {
        const show = self.corvoPage.showRows;
        self.corvoPage.showRows = (...rows) => {
          self.corvoFirstFrameMs ??= performance.now();
          show(...rows);
        };
      });
    });
    await timed.goto(run.url);
    await timed.waitForFunction(() => self.corvoFirstFrameMs !== undefined);
    firsts.push(await timed.evaluate(() => self.corvoFirstFrameMs));
    await timed.close();
  }
  firsts.sort((a, b) => a - b);
  const median = firsts[Math.floor(firsts.length / 2)];
  console.log(`| web page | load to the first frame, Chromium headless (median of ${runs}) | - | ` +
              `${median.toFixed(0)} ms | - | < 1,000 ms | ${median < 1000 ? 'met' : 'MISSED'} |`);

  // The renderer processes' CPU over the seconds, as a share of a core.
  async function rendererPercent(page) {
    await page.waitForTimeout(3000);
    const pids = renderers();
    const before = pids.map(ticks);
    const startMs = Date.now();
    await page.waitForTimeout(seconds * 1000);
    // A process that ended meanwhile counts for nothing.
    const used = pids.map(ticks).reduce(
        (sum, t, i) => (t === null || before[i] === null ? sum : sum + t - before[i]), 0);
    return (100 * used / kTicksPerSecond) / ((Date.now() - startMs) / 1000);
  }
  const bare = await run.context.newPage();
  await bare.setContent(kBarePage);
  const barePercent = await rendererPercent(bare);
  await bare.close();

  // The menu with the music (the Sound Blaster unless told otherwise).
  const menu = await web.open(run);
  await web.waitForText(menu, 'Select an output device');
  const device = named.device ?? 'h';
  await menu.keyboard.press(device);
  await web.waitForText(menu, 'APPLY AS ARTIST', 60);
  const percent = await rendererPercent(menu);
  console.log(`| CPU while waiting | the web page on the menu ${device === 'p' ? 'without' : 'with'} ` +
              `music, Chromium's renderer processes (${seconds} s) | a bare page changing one ` +
              `canvas row every 80 ms ${barePercent.toFixed(3)}% of a core | ${percent.toFixed(3)}% ` +
              `of a core | ${(percent / barePercent).toFixed(2)} x the bare page | < 3% of a core | ` +
              `${percent < 3 ? 'met' : 'MISSED'} |`);
} finally {
  await run.close();
}
