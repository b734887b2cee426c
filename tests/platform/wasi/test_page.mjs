// The web page in headless Chromium (Debian's chromium, driven by
// playwright-core), opened from file://: each program's dialogue typed in and
// its answer read from the terminal's text, a malformed number ending with
// 106 and its report, Ctrl-C while a read waits ending with 255, a second run
// after the first, and the page at a phone's width. A screenshot of each
// finished dialogue goes to the build folder (PROGRAM.png).
//
//   node tests/platform/wasi/test_page.mjs BUILD_DIR
//
// It prints the time from opening the page to the first prompt shown.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('../../../node_modules/playwright-core');

const build = path.resolve(process.argv[2] || 'build/web');
const page_url = pathToFileURL(path.join(build, 'console_rt.html')).href;
const source = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', '..');
const wasmRun = path.join(source, 'tools', 'wasm-run.mjs');

// The programs as programs/programs.cmake lists them, each with its dialogue
// table (programs/NAME/dialogue.json).
const PROGRAMS = execFileSync('bash', [path.join(source, 'tools', 'programs.sh')], { encoding: 'utf8' }).split('\n')
  .filter((name) => name !== '');
const TABLES = Object.fromEntries(PROGRAMS.map((name) =>
  [name, JSON.parse(fs.readFileSync(path.join(source, 'programs', name, 'dialogue.json'), 'utf8'))]));
// The texts of a program's write statement, as the screen shows them: the
// numbers written in, no line end.
function texts(program, statement, ...numbers) {
  const found = TABLES[program].statements.find((s) => s.name === statement);
  assert.ok(found && found.write, `${program} has no write statement ${statement}`);
  return found.write.map((t) => t.replace(/\{integer\}/g, () => String(numbers.shift())).replace(/\r\n$/, ''));
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (tools/ensure-deps.sh web installs it)');
}

// What the module writes for `input` under Node, as text: the dialogue the
// page must show (with the typed input echoed in between).
function underNode(program, input) {
  let out;
  try {
    out = execFileSync(process.execPath, [wasmRun, path.join(build, `${program}.wasm`)], { input });
  } catch (e) {
    out = e.stdout;
  }
  return new TextDecoder('ibm866').decode(out);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'console_rt-chromium-'));
const root = process.getuid && process.getuid() === 0;
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  chromiumSandbox: !root, // the sandbox cannot run as root
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  viewport: { width: 800, height: 640 },
});

let failures = 0;
async function check(name, body) {
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) requests.push(r.url()); });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    await body(page);
    assert.deepEqual(errors, [], 'errors in the page');
    assert.deepEqual(requests, [], 'the page asked the network');
    console.log(`ok ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
    console.log(`  screen:\n${await page.evaluate(() => window.consoleRtScreen && window.consoleRtScreen()).catch(() => '?')}`);
  } finally {
    await page.close();
  }
}

const screenText = (page) => page.evaluate(() => window.consoleRtScreen());
async function waitScreen(page, text) {
  await page.waitForFunction((t) => window.consoleRtScreen().includes(t), text, { timeout: 10000 });
}
async function waitEnd(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended', null, { timeout: 10000 });
  return page.evaluate(() => ({ code: document.getElementById('status').dataset.exitCode,
    report: document.getElementById('status').dataset.report,
    status: document.getElementById('status').textContent }));
}
async function open(page, program) {
  await page.goto(`${page_url}#${program}`);
  await page.waitForFunction(() => window.consoleRtFirstOutput !== undefined, null, { timeout: 10000 });
  await page.click('#screen');
}
// A paste into the terminal, as the browser hands one over.
async function paste(page, text) {
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.querySelector('#screen textarea').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}
async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// The first and the last line the program writes (its first prompt and its
// answer) each begin a line of the screen, in that order. (The lines between
// hold the typed text after the prompts.)
function assertDialogue(screen, expected) {
  const written = expected.split('\r\n').filter((l) => l !== '');
  const lines = screen.split('\n');
  const first = lines.findIndex((l) => l.startsWith(written[0]));
  const last = lines.findLastIndex((l) => l.startsWith(written[written.length - 1]));
  assert.ok(first >= 0 && last > first, `the screen lacks ${JSON.stringify([written[0], written[written.length - 1]])}:\n${screen}`);
}

// program -> the lines typed, one dialogue that runs to its end: the first
// input of its table whose run ends with 0
const DIALOGUES = Object.fromEntries(PROGRAMS.map((name) => {
  const input = TABLES[name].inputs.find((i) => !i.code && i.lines.length);
  assert.ok(input, `programs/${name}/dialogue.json: no input that runs to the end`);
  return [name, input.lines];
}));

await check('the page offers every program', async (page) => {
  await page.goto(page_url);
  assert.deepEqual(await page.$$eval('#program option', (options) => options.map((o) => o.value)), PROGRAMS);
});

const firstPrompt = [];
for (const [program, typed] of Object.entries(DIALOGUES)) {
  await check(`${program}: the dialogue, typed`, async (page) => {
    const started = Date.now();
    await open(page, program);
    firstPrompt.push([program, await page.evaluate(() => window.consoleRtFirstOutput), Date.now() - started]);
    for (const line of typed) await typeLine(page, line);
    const end = await waitEnd(page);
    assert.equal(end.code, '0', end.status);
    const expected = underNode(program, typed.map((l) => `${l}\r\n`).join(''));
    assertDialogue(await screenText(page), expected);
    await page.screenshot({ path: path.join(build, `${program}.png`) });
  });
}

await check('elapsed: the answer in Russian', async (page) => {
  await open(page, 'elapsed');
  await typeLine(page, '3700');
  await waitScreen(page, texts('elapsed', 'answer', 1, 61)[0]);
  await page.keyboard.press('Enter');
  assert.equal((await waitEnd(page)).code, '0');
});

await check('a malformed number: 106 and its report, as under Node', async (page) => {
  await open(page, 'elapsed');
  await typeLine(page, 'abc');
  const end = await waitEnd(page);
  const report = /Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}!/.exec(underNode('elapsed', 'abc\r\n'))[0];
  assert.deepEqual([end.code, end.report], ['106', report]);
  assert.ok(end.status.includes(report), end.status);
  assert.ok((await screenText(page)).includes(report));
});

// What Backspace takes back goes from the screen too, across the end of a
// wrapped row as well (the typed line is longer than the screen is wide).
for (const [width, typed, back] of [[800, '37x', 1], [800, '37' + '9'.repeat(100), 100], [360, '37' + '9'.repeat(60), 60]]) {
  await check(`Backspace takes back ${back} characters before the line goes, ${width} px wide`, async (page) => {
    await page.setViewportSize({ width, height: 640 });
    await open(page, 'elapsed');
    await page.keyboard.type(typed);
    for (let k = 0; k < back; k++) await page.keyboard.press('Backspace');
    await page.keyboard.type('00');
    await waitScreen(page, 'k=3700');
    const screen = (await screenText(page)).replace(/ +$/gm, '').trimEnd(); // the erase leaves blanks
    assert.ok(screen.endsWith('k=3700') && !/[9x]/.test(screen), screen);
    await page.keyboard.press('Enter');
    await waitScreen(page, texts('elapsed', 'answer', 1, 61)[0]);
  });
}

for (const [program, before] of [['elapsed', []], ['elapsed', ['3700']], ['circle', ['3', '4']], ['scholarship', []]]) {
  await check(`${program}: Ctrl-C after ${before.length} lines ends with 255`, async (page) => {
    await open(page, program);
    for (const line of before) await typeLine(page, line);
    await page.keyboard.type('12');
    await page.keyboard.press('Control+C');
    const end = await waitEnd(page);
    assert.deepEqual([end.code, end.report], ['255', '']);
  });
}

await check('Ctrl-D at the start of a line ends the input', async (page) => {
  await open(page, 'elapsed');
  await page.keyboard.press('Control+D');
  const end = await waitEnd(page);
  assert.equal(end.code, String(runCode('elapsed', '')), end.status);
});

function runCode(program, input) {
  try {
    execFileSync(process.execPath, [wasmRun, path.join(build, `${program}.wasm`)], { input });
    return 0;
  } catch (e) {
    return e.status;
  }
}

await check('a pasted line, then run again', async (page) => {
  await open(page, 'scholarship');
  const [answer] = texts('scholarship', 'answer').slice(2);
  await paste(page, '3\n');
  await waitScreen(page, answer);
  await page.keyboard.press('Enter');
  assert.equal((await waitEnd(page)).code, '0');
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await waitScreen(page, texts('scholarship', 'prompt')[0]);
  assert.ok(!(await screenText(page)).includes(answer), 'the second run starts on a clean screen');
  await page.click('#screen');
  await typeLine(page, 'x');
  assert.equal((await waitEnd(page)).code, '106');
});

await check('a phone\'s width', async (page) => {
  for (const width of [160, 360]) { // the page fits, its program picker too
    await page.setViewportSize({ width, height: 640 });
    await open(page, 'circle');
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= width, `the page is ${wide} px wide in ${width}`);
  }
  for (const line of DIALOGUES.circle) await typeLine(page, line);
  assert.equal((await waitEnd(page)).code, '0');
  await page.screenshot({ path: path.join(build, 'circle-phone.png') });
});

await context.close();
fs.rmSync(profile, { recursive: true, force: true });
for (const [program, first, wall] of firstPrompt) {
  console.log(`first prompt of ${program}: ${first.toFixed(0)} ms after the page's start (${wall} ms with the load)`);
}
process.exit(failures ? 1 : 0);
