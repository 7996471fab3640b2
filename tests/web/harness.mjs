// The browser tests' harness: a static server of the web build's site on 127.0.0.1, Debian's
// Chromium driven headless by playwright-core, and helpers to read the program's screen and
// answer file and to send keys as real key events. A test exits 77 (skipped) when the site,
// playwright-core or Chromium is not there.
import {createRequire} from 'node:module';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export const kSkip = 77;

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.txt': 'text/plain',
};

// The options every test takes: --site <folder> --npm <node_modules folder>, then its own.
export function options() {
  const args = process.argv.slice(2);
  const named = {};
  for (let i = 0; i + 1 < args.length; i += 2) named[args[i].replace(/^--/, '')] = args[i + 1];
  return named;
}

export function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(kSkip);
}

export function fail(why) {
  console.error(`FAIL: ${why}`);
  process.exitCode = 1;
  throw new Error(why);
}

// Serves the folder; resolves to the server and its address.
function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({server, url: `http://127.0.0.1:${server.address().port}/`});
  }));
}

// Starts the server (of the site, or of another folder of the web build) and the browser; skips
// when either cannot be had. A test that runs a server of its own passes {url, close}.
export async function start(folder, own = null) {
  const {site, npm} = options();
  if (!site || !fs.existsSync(path.join(site, 'corvo.wasm'))) skip('no web build (./dev.sh web)');
  const served = folder ?? site;
  if (!fs.existsSync(path.join(served, 'index.html'))) skip(`no ${served} (./dev.sh web)`);
  if (!fs.existsSync('/usr/bin/chromium')) skip('no /usr/bin/chromium');
  let chromium;
  try {
    ({chromium} = createRequire(path.join(path.resolve(npm ?? '.'), 'x'))('playwright-core'));
  } catch {
    skip('no playwright-core (./dev.sh web installs it)');
  }
  const {server, url} = own ?? await serve(path.resolve(served));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  const context = await browser.newContext({acceptDownloads: true, viewport: {width: 1000, height: 800}});
  return {
    browser, context, url, site: path.resolve(site),
    async close() {
      await browser.close();
      (server ?? own).close();
    },
  };
}

// Opens the page; the errors it reports fail the test.
// Opens the page and waits until it is ready (the program started); the errors it reports
// fail the test.
export async function open(run, url = run.url, ready = () => self.corvoProgram !== undefined) {
  const page = await run.context.newPage();
  page.on('pageerror', (error) => fail(`the page threw: ${error.message}`));
  await page.goto(url);
  await page.waitForFunction(ready);
  return page;
}

// The 25 rows of the program's screen as text (code page 437 bytes below 128 as themselves).
export function screenText(page) {
  return page.evaluate(() => self.corvoPage.screenRows().join('\n'));
}

export async function waitForText(page, text, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if ((await screenText(page)).includes(text)) return;
    await page.waitForTimeout(100);
  }
  fail(`"${text}" did not appear in ${seconds} s; the screen:\n${await screenText(page)}`);
}

export async function waitForEnd(page, seconds = 300) {
  await page.waitForFunction(() => document.body.dataset.exitCode !== undefined, null,
                             {timeout: seconds * 1000});
  return Number(await page.evaluate(() => document.body.dataset.exitCode));
}

// Sends a character as a key of a layout that has it (the US layout has keys only for ASCII).
export async function pressCharacter(page, character) {
  const session = await page.context().newCDPSession(page);
  await session.send('Input.dispatchKeyEvent',
                     {type: 'keyDown', key: character, text: character, unmodifiedText: character});
  await session.send('Input.dispatchKeyEvent', {type: 'keyUp', key: character});
  await session.detach();
}

// The keys of the terminal's key names (tmux's, as the fixtures' recording script writes them).
const kKeys = {
  Enter: 'Enter', BSpace: 'Backspace', Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft',
  Right: 'ArrowRight', Escape: 'Escape', Tab: 'Tab', F1: 'F1', 'C-c': 'Control+c', 'M-x': 'Alt+x',
};

// Sends one tmux key name, or with literal the text's characters one by one.
export async function sendKey(page, name) {
  const key = kKeys[name];
  if (key === undefined) fail(`no browser key for ${name}`);
  await page.keyboard.press(key);
}

export async function typeText(page, text) {
  for (const character of text) {
    if (character.charCodeAt(0) < 128) {
      await page.keyboard.press(character);
    } else {
      await pressCharacter(page, character);
    }
  }
}

// The answers of a role (0 to 3) in the fixtures' recording script (record.sh, a terminal run's
// keys): a list of key groups per answer, each a tmux key name or -l and literal text.
export function recordedAnswers(fixtures, role) {
  const lines = fs.readFileSync(path.join(fixtures, 'record.sh'), 'utf8').split('\n');
  const answers = [];
  let inRole = false;
  for (const line of lines) {
    const label = line.match(/^ {4}([0-9 |]+)\)$/);
    if (label) {
      inRole = label[1].split('|').map((r) => Number(r.trim())).includes(role);
      continue;
    }
    if (/^ {8};;/.test(line)) inRole = false;
    const answer = line.match(/^ {8}answer (.*)$/);
    if (!inRole || !answer) continue;
    const groups = [];
    for (const [, quoted, bare] of answer[1].matchAll(/"([^"]*)"|(\S+)/g)) {
      let group = quoted ?? bare;
      group = group.replace(/\$\(printf 'x%\.0s' \$\(seq ([0-9]+)\)\)/, (_, n) => 'x'.repeat(n));
      groups.push(group);
    }
    answers.push(groups);
  }
  if (answers.length === 0) fail(`no answers for role ${role} in record.sh`);
  return answers;
}

// From the device list (No sound) through the menu to the role's first question.
export async function startQuestionnaire(page, role) {
  await waitForText(page, 'Select an output device');
  await page.keyboard.press('p');
  await waitForText(page, 'APPLY AS ARTIST');
  for (let i = 0; i < role; ++i) await sendKey(page, 'Right');
  await sendKey(page, 'Enter');
  await waitForText(page, 'Whats your handle?');
}

// One answer's key groups, each sent on its own with the pause the recording made.
export async function answer(page, groups) {
  for (const group of groups) {
    if (group.startsWith('-l')) {
      await typeText(page, group.slice(2));
    } else {
      await sendKey(page, group);
    }
    await page.waitForTimeout(300);
  }
}

// The bytes of a file the program keeps, as IndexedDB holds them.
export function storedFile(page, name) {
  return page.evaluate(async (fileName) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('corvo', 1);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const bytes = await new Promise((resolve, reject) => {
      const get = db.transaction('files').objectStore('files').get(fileName);
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(get.error);
    });
    db.close();
    return bytes ? Array.from(bytes) : null;
  }, name);
}

export function sameBytes(actual, expected, what) {
  const a = Buffer.from(actual ?? []);
  if (!a.equals(expected)) {
    fail(`${what}: ${a.length} bytes differ from the expected ${expected.length}:\n` +
         `${JSON.stringify(a.toString('latin1'))}\nexpected\n` +
         `${JSON.stringify(expected.toString('latin1'))}`);
  }
}
