// Every row of the one key table (tests/support/key_table.txt) sent to the probe page as a real
// key event: the translator in the browser gives the row's bytes (or what the row's web= says),
// and the page takes (prevents) exactly the keys that give bytes or switch to full screen.
// Usage: node keys.mjs --site <folder> --npm <folder> --probe <folder> --table <file>
import fs from 'node:fs';
import * as web from './harness.mjs';

const {probe, table} = web.options();
const rows = fs.readFileSync(table, 'utf8').split('\n')
  .filter((line) => line.trim() !== '' && !line.startsWith('#'))
  .map((line) => {
    const [press, , , , pcBytes, hosts = ''] = line.split(' |').map((field) => field.trim());
    // web=full and web=none give no byte, web=skip is a key the browser never sends, web=0,14
    // bytes of its own.
    const onWeb = hosts.split(/\s+/).find((entry) => entry.startsWith('web='))?.slice(4);
    const own = onWeb !== undefined && /^[\d,]+$/.test(onWeb) ? onWeb.replaceAll(',', ' ') : '';
    const bytes = onWeb === undefined ? pcBytes : own;
    return {press, skip: onWeb === 'skip', bytes: bytes === '' ? [] : bytes.split(/\s+/).map(Number)};
  })
  .filter((row) => !row.skip);

const run = await web.start(probe);
try {
  const page = await web.open(run, run.url, () => self.probeReady === true);
  const failures = [];
  for (const row of rows) {
    const before = await page.evaluate(() => self.probeKeys.length);
    if ([...row.press].length === 1 && row.press.charCodeAt(0) >= 128) {
      await web.pressCharacter(page, row.press);
    } else {
      await page.keyboard.press(row.press);
    }
    const got = await page.evaluate((n) => self.probeKeys.slice(n), before);
    const bytes = got.flatMap((key) => key.bytes);
    if (JSON.stringify(bytes) !== JSON.stringify(row.bytes)) {
      failures.push(`${row.press}: ${JSON.stringify(bytes)}, expected ${JSON.stringify(row.bytes)} ` +
                    `(events ${JSON.stringify(got)})`);
    }
  }
  if (failures.length > 0) web.fail(`keys that differ:\n${failures.join('\n')}`);
  console.log(`PASS: ${rows.length} keys`);
} finally {
  await run.close();
}
