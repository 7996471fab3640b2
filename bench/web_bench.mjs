// The browser page's figures, as rows of the README's benchmark table: the bytes a first visit
// transfers (each file gzipped, as a web server sends it) up to the menu with "No sound" chosen,
// the time from the page's start to the program's first frame (median of runs), and the CPU of
// the whole browser (every thread of every process it started: renderers, GPU, audio and
// network services, counted in the scheduler's nanoseconds) while the program waits at the menu
// with the music playing, beside a bare page that puts one changed row of an ordinary canvas on
// the screen as often as the credits line scrolls (Chromium's own cost of showing a canvas
// change, 12.5 times a second). The two are measured in turns (--rounds of --seconds each), each
// in a browser of its own, so both see the same machine; each turn's pair goes to stderr.
// Usage: node bench/web_bench.mjs --site build-web/site --npm .cache/web/npm/node_modules
//        [--seconds 20] [--rounds 3] [--runs 5] [--device h (p: no sound)]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as web from '../tests/web/harness.mjs';

const named = web.options();
const seconds = Number(named.seconds ?? 20);
const rounds = Number(named.rounds ?? 3);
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

// The CPU time (nanoseconds on the CPU, as the scheduler counts it) of each thread of a process
// so far, by thread id: exact where the ticks of /proc/PID/stat come in hundredths of a second.
// A thread or process that has ended meanwhile is left out.
function threadTimes(pid) {
  const times = new Map();
  let tasks;
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch (error) {
    if (error.code === 'ENOENT') return times;
    throw error;
  }
  for (const tid of tasks) {
    try {
      times.set(tid, Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
    } catch (error) {
      if (error.code !== 'ENOENT' && error.code !== 'ESRCH') throw error;
    }
  }
  return times;
}

// The processes this one started, and theirs: the browser and all it runs.
function descendants(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^[0-9]+$/.test(name))) {
    try {
      parents.set(pid, fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  let level = [String(root)];
  while (level.length > 0) {
    level = [...parents].filter(([, parent]) => level.includes(parent)).map(([pid]) => pid);
    found.push(...level);
  }
  return found;
}

// The CPU time of each thread of the processes, by thread id.
function timesOf(pids) {
  const all = new Map();
  for (const pid of pids) for (const [tid, ns] of threadTimes(pid)) all.set(tid, ns);
  return all;
}

// The nanoseconds used between two readings by the threads there at both.
function used(before, after) {
  let sum = 0;
  for (const [tid, ns] of after) if (before.has(tid)) sum += ns - before.get(tid);
  return sum;
}

let run = await web.start();
try {
  // A first visit: every file the page fetches up to the menu, with "No sound" chosen.
  const page = await web.open(run);
  await web.waitForText(page, 'Select an output device');
  await page.keyboard.press('p');
  await web.waitForText(page, 'APPLY AS ARTIST', 60);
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
  console.log(`| web page | first visit to the menu with "No sound" chosen, every file the page ` +
              `fetches, gzipped | - | ${kb(gzipped)} (${kb(plain)} unpacked) | - | < 700 KB | ` +
              `${gzipped < 700 * 1024 ? 'met' : 'MISSED'} |`);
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

  await run.close();
  run = null;

  // The whole browser's CPU over the seconds, as a share of a core: a browser of its own for
  // each page, so nothing of the other one runs meanwhile.
  async function browserPercent(openPage) {
    const own = await web.start();
    try {
      const page = await openPage(own);
      await page.waitForTimeout(3000);
      const pids = descendants(process.pid);
      const before = timesOf(pids);
      const startMs = Date.now();
      await page.waitForTimeout(seconds * 1000);
      const spent = used(before, timesOf(pids));
      return (100 * spent / 1e9) / ((Date.now() - startMs) / 1000);
    } finally {
      await own.close();
    }
  }
  const device = named.device ?? 'h';
  const openBare = async (own) => {
    const bare = await own.context.newPage();
    await bare.setContent(kBarePage);
    return bare;
  };
  const openMenu = async (own) => {
    const menu = await web.open(own);
    await web.waitForText(menu, 'Select an output device');
    await menu.keyboard.press(device);
    await web.waitForText(menu, 'APPLY AS ARTIST', 60);
    return menu;
  };
  const bares = [];
  const menus = [];
  for (let round = 0; round < rounds; ++round) {
    bares.push(await browserPercent(openBare));
    menus.push(await browserPercent(openMenu));
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.error(`turn ${round + 1}: the bare page ${bares[round].toFixed(3)}%, the page ` +
                  `${menus[round].toFixed(3)}% (${(menus[round] / bares[round]).toFixed(2)} x), ` +
                  `load ${load}`);
  }
  const middle = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const barePercent = middle(bares);
  const percent = middle(menus);
  const ratio = percent / barePercent;
  console.log(`| CPU while waiting | the web page on the menu ${device === 'p' ? 'without' : 'with'} ` +
              `music, the whole browser (median of ${rounds} turns of ${seconds} s) | a bare page ` +
              `changing one canvas row every 80 ms ${barePercent.toFixed(3)}% of a core | ` +
              `${percent.toFixed(3)}% of a core | ${ratio.toFixed(2)} x the bare page | ` +
              `<= 1.3 x the bare page | ${ratio <= 1.3 ? 'met' : 'MISSED'} |`);
} finally {
  await run?.close();
}
