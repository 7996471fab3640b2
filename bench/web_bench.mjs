// The browser page's figures, as rows of the README's benchmark table: the bytes a first visit
// transfers (each file gzipped, as a web server sends it), the time from the page's start to the
// program's first frame (median of runs), and the CPU of Chromium's renderer process while the
// program waits at the menu with the music playing, beside the terminal's figure for the menu.
// Usage: node bench/web_bench.mjs --site build-web/site --npm .cache/web/npm/node_modules
//        [--seconds 30] [--runs 5] [--terminal-menu-percent 0.367]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as web from '../tests/web/harness.mjs';

const named = web.options();
const seconds = Number(named.seconds ?? 30);
const runs = Number(named.runs ?? 5);
const terminalPercent = named['terminal-menu-percent'] ?? '0.367';
const kTicksPerSecond = 100;

// The CPU ticks (user and system) of a process so far.
function ticks(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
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
        const show = self.corvoPage.showFrame;
        self.corvoPage.showFrame = (rgba) => {
          self.corvoFirstFrameMs ??= performance.now();
          show(rgba);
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

  // The menu with the music (the Sound Blaster), the renderer's CPU over the seconds.
  const menu = await web.open(run);
  await web.waitForText(menu, 'Select an output device');
  await menu.keyboard.press('h');
  await web.waitForText(menu, 'APPLY AS ARTIST', 60);
  await menu.waitForTimeout(3000);
  const pids = renderers();
  const before = pids.map(ticks);
  const startMs = Date.now();
  await menu.waitForTimeout(seconds * 1000);
  const used = pids.map(ticks).reduce((sum, t, i) => sum + t - before[i], 0);
  const percent = (100 * used / kTicksPerSecond) / ((Date.now() - startMs) / 1000);
  console.log(`| CPU while waiting | the web page on the menu with music, Chromium's renderer ` +
              `processes (${seconds} s) | terminal ${terminalPercent}% of a core | ` +
              `${percent.toFixed(3)}% of a core | ${(percent / Number(terminalPercent)).toFixed(1)} x ` +
              `the terminal | < 3% of a core | ${percent < 3 ? 'met' : 'MISSED'} |`);
} finally {
  await run.close();
}
