// The music in the page's AudioWorklet: the module's first 10 s on each device, rendered in the
// worklet at 10,000 Hz, sample for sample the native player's output of the same device (captured
// through SDL's disk driver by the benchmark's device_capture). The disk driver may write silence
// before the device starts (a loaded machine); both are compared from their first sound. Then a
// fade's volume steps, set 15 ms apart while the worklet renders in bursts: each is placed at the
// frame its time maps to, so the steps are as far apart in samples as they were in time.
// Usage: node music.mjs --site <folder> --npm <folder> --capture <device_capture>
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as web from './harness.mjs';

const kRateHz = 10000;
const kSamples = 10 * kRateHz;
const {capture} = web.options();

const run = await web.start();
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'corvo-music-'));
try {
  const page = await web.open(run);
  for (const device of ['speaker', 'blaster']) {
    const raw = path.join(folder, `${device}.raw`);
    const captured = spawnSync(capture, [path.join(run.site, 'vododara.dat'), device, '11', raw],
                               {encoding: 'utf8'});
    if (captured.status !== 0) web.fail(`device_capture ${device}: ${captured.stderr}`);
    const native = new Int16Array(fs.readFileSync(raw).buffer.slice(0, (kSamples + kRateHz) * 2));

    const rendered = await page.evaluate(async ({pcSpeaker, samples, rateHz}) => {
      self.corvoMusicRecorded = null;
      self.corvoMusicRecord = samples;
      const bytes = new Uint8Array(await (await fetch('vododara.dat')).arrayBuffer());
      await self.corvoMusic.play(bytes, rateHz, true, pcSpeaker, 0xFFFFFFFF);
      while (!self.corvoMusicRecorded) await new Promise((resolve) => setTimeout(resolve, 200));
      self.corvoMusic.stop();
      const blocks = self.corvoMusicRecorded;
      return blocks.flatMap((block) => Array.from(block));
    }, {pcSpeaker: device === 'speaker', samples: kSamples, rateHz: kRateHz});

    if (rendered.length !== kSamples) web.fail(`${device}: ${rendered.length} samples rendered`);
    const renderedStart = rendered.findIndex((sample) => sample !== 0);
    const nativeStart = native.findIndex((sample) => sample !== 0);
    if (renderedStart < 0 || nativeStart < 0) web.fail(`${device}: no sound in the first 10 s`);
    const delay = nativeStart - renderedStart;
    if (delay < 0 || delay > kRateHz) {
      web.fail(`${device}: the native sound starts ${delay} samples apart`);
    }
    let differ = 0;
    let first = -1;
    for (let i = 0; i < kSamples; ++i) {
      if (rendered[i] !== native[i + delay]) {
        ++differ;
        if (first < 0) first = i;
      }
    }
    if (differ > 0) {
      web.fail(`${device}: ${differ} of ${kSamples} samples differ, the first at ${first} ` +
               `(${rendered[first]}, native ${native[first + delay]})`);
    }
    console.log(`${device}: ${kSamples} samples, 0 differ (native silence before: ${delay})`);
  }

  const placed = await page.evaluate(async (rateHz) => {
    self.corvoMusicRecorded = null;
    self.corvoMusicRecord = 2 * rateHz;
    const bytes = new Uint8Array(await (await fetch('vododara.dat')).arrayBuffer());
    await self.corvoMusic.play(bytes, rateHz, true, false, 0xFFFFFFFF);
    // Once the worklet plays (its wasm instantiated, the module loaded).
    await new Promise((resolve) => setTimeout(resolve, 1000));
    for (let level = 250; level >= 200; level -= 5) {
      self.corvoMusic.setVolumes(level * 0x01010101);
      await new Promise((resolve) => setTimeout(resolve, 15));
    }
    while (!self.corvoMusicRecorded) await new Promise((resolve) => setTimeout(resolve, 200));
    self.corvoMusic.stop();
    return self.corvoMusicPlaced;
  }, kRateHz);
  if (placed.length !== 11) web.fail(`${placed.length} of 11 volume steps placed`);
  for (let i = 1; i < placed.length; ++i) {
    const frames = placed[i].frame - placed[i - 1].frame;
    const ms = placed[i].atMs - placed[i - 1].atMs;
    if (frames !== ms * kRateHz / 1000) web.fail(`steps ${ms} ms apart placed ${frames} frames apart`);
  }
  console.log(`volume steps: ${placed.length} placed at the frames of their times`);
  console.log('PASS');
} finally {
  fs.rmSync(folder, {recursive: true, force: true});
  await run.close();
}
