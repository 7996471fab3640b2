// A screen reader can follow: during a question the accessibility tree (Chromium's, through the
// DevTools protocol) holds the question's text once it is typed out, spoken in the live region,
// and during the answer the answer as typed. Along the way: no request of the page is refused
// (its icon is there; the board's settings are only beside a board), and with "No sound" chosen the music's worklet and wasm are never fetched.
// Usage: node mirror.mjs --site <folder> --npm <folder>
import * as web from './harness.mjs';

// The names and values of the tree's nodes, joined.
async function treeText(session) {
  const {nodes} = await session.send('Accessibility.getFullAXTree');
  return nodes.map((node) => [node.name?.value, node.value?.value].filter(Boolean).join(' '))
      .join('\n');
}

async function waitInTree(page, session, text) {
  const until = Date.now() + 30000;
  while (Date.now() < until) {
    if ((await treeText(session)).includes(text)) return;
    await page.waitForTimeout(200);
  }
  web.fail(`"${text}" is not in the accessibility tree:\n${await treeText(session)}`);
}

const run = await web.start();
try {
  const requested = [];
  run.context.on('response', (response) => requested.push([response.status(), response.url()]));
  const page = await web.open(run);
  const session = await page.context().newCDPSession(page);
  await session.send('Accessibility.enable');
  await web.startQuestionnaire(page, 0);
  await waitInTree(page, session, 'Whats your handle?');
  const spoken = () => page.textContent('#spoken');
  await page.waitForFunction(() => document.getElementById('spoken').textContent.includes('handle'));
  await web.typeText(page, 'rav');
  await waitInTree(page, session, 'rav');
  await page.waitForFunction(() => /rav/.test(document.getElementById('spoken').textContent));
  await web.typeText(page, 'en');
  await waitInTree(page, session, 'raven');
  // Once the row has settled, only the characters typed since it was last spoken.
  await page.waitForFunction(() => document.getElementById('spoken').textContent !== 'rav');
  const said = await spoken();
  if (said !== 'en') web.fail(`the answer's new characters are spoken as ${JSON.stringify(said)}`);
  const live = await page.getAttribute('#spoken', 'aria-live');
  if (live !== 'polite') web.fail(`the spoken region is aria-live=${live}`);
  const icon = await page.evaluate(
      () => fetch(document.querySelector('link[rel=icon]')?.href ?? 'favicon.ico').then((r) => r.status));
  if (icon !== 200) web.fail(`the page's icon gives ${icon}`);
  // board.json is there only when a board serves the page.
  const refused = requested.filter(([code, url]) => code >= 400 && !url.endsWith('/board.json'));
  if (refused.length > 0) web.fail(`refused: ${JSON.stringify(refused)}`);
  const music = requested.filter(([, url]) => url.includes('corvo-music'));
  if (music.length > 0) web.fail(`fetched without sound: ${JSON.stringify(music)}`);
  console.log('PASS');
} finally {
  await run.close();
}
