// The page in Debian's headless Chromium: typing converts, every conversion
// and option, swap, copy, open, drop and save, a 1 MB paste, the fragment,
// the interface languages, the phone layout, keyboard use, axe-core and
// contrast in both schemes, and no request beyond the page's own files,
// served and from file://.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { fileUrl, launch, openPage, serve } from './browser.mjs';
import { loadModule, makeCorpus, site, tempDir, wasmBuild } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sample = { cyr: 'Беларуская мова. Снег і лёд, Ленін і Ясь', lat: 'Biełaruskaja mova. Śnieh i lod, Jaś' };
const ready = 'body[data-ready]';
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let lunora;
let server;
let chromium;
let tmp;
let current = null;  // the test's page, checked after each test
const files = new Set(readdirSync(site).map((f) => `/${f}`));

before(async () => {
  lunora = await loadModule();
  tmp = tempDir('lunora-page-');
  server = await serve();
  chromium = await launch();
  await chromium.browser.defaultBrowserContext().overridePermissions(server.origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});

after(async () => {
  await chromium?.close();
  await server?.close();
  tmp?.remove();
});

// Every test: no console error, nothing asked for outside the page's files.
afterEach(async () => {
  if (!current) return;
  const { page, errors, refused } = current;
  current = null;
  await page.close();
  assert.deepEqual(errors, [], 'console errors');
  assert.deepEqual(refused, [], 'requests outside the page');
  for (const path of server.served.splice(0)) assert.ok(files.has(path), `served a file the page does not have: ${path}`);
});

async function open(fragment = '', options = {}) {
  current = await openPage(chromium.browser, server.origin, options);
  await current.page.goto(`${server.origin}/index.html${fragment}`);
  await current.page.waitForSelector(ready, { timeout: 10000 });
  return current.page;
}

// What the result view shows (its blocks read as lines, editor.js).
const result = (page) => page.$eval('#output', (e) => e.value);

// Fails unless `got` is `want`, showing where they first differ (the texts
// may be long).
function sameText(got, want, what) {
  if (got === want) return;
  let i = 0;
  while (i < got.length && i < want.length && got[i] === want[i]) i++;
  const around = (s) => JSON.stringify(s.slice(Math.max(0, i - 20), i + 20));
  assert.fail(`${what}: ${got.length} units, want ${want.length}; first difference at ${i}: ${around(got)}, want ${around(want)}`);
}

// Waits until the result is `want`; fails showing what it was.
async function resultIs(page, want, timeout = 5000) {
  try {
    await page.waitForFunction((w) => document.getElementById('output').value === w, { timeout, polling: 20 }, want);
  } catch (e) {
    sameText(await result(page), want, 'the result');
  }
}

async function typeInto(page, text) {
  await page.$eval('#input', (e) => { e.value = ''; });
  await page.type('#input', text);
}

const value = (page) => page.$eval('#input', (e) => e.value);
const ctrl = async (page, key) => {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
};

describe('the page converts', { timeout: 60000 }, () => {
  // Each conversion and rule set, chosen by clicking, against the module.
  const choices = [
    { conversion: 'cyr2lat', rules: 'basic', text: sample.cyr, options: {} },
    { conversion: 'cyr2lat', rules: 'standard', text: sample.cyr, options: { standard: true } },
    { conversion: 'cyr2lat', rules: 'standard', softness: false, text: sample.cyr, options: { standard: true, softness: false } },
    { conversion: 'lat2cyr', rules: 'basic', text: sample.lat, options: {} },
    { conversion: 'lat2cyr', rules: 'standard', text: sample.lat, options: { standard: true } },
    { conversion: 'lat2cyr', rules: 'standard', classical: true, text: sample.lat, options: { standard: true, classical: true } },
    { conversion: 'cyr2tra', text: sample.cyr, options: {} },
    { conversion: 'lat2tra', rules: 'basic', text: sample.lat, options: {} },
    { conversion: 'lat2tra', rules: 'standard', classical: true, text: sample.lat, options: { standard: true, classical: true } },
  ];
  for (const c of choices) {
    const name = [c.conversion, c.rules, c.softness === false && 'no softness', c.classical && 'classical'].filter(Boolean).join(', ');
    test(`typing, ${name}`, async () => {
      const page = await open();
      await page.click(`input[name=conversion][value=${c.conversion}]`);
      if (c.rules) await page.click(`input[name=rules][value=${c.rules}]`);
      if (c.softness === false) await page.click('#softness');
      if (c.classical) await page.click('#classical');
      await typeInto(page, c.text);
      await resultIs(page, lunora.convert(c.text, c.conversion, c.options));
    });
  }

  test('the options shown follow the conversion and rule set', async () => {
    const page = await open();
    const shown = () => page.evaluate(() => ({
      softness: !document.getElementById('softness-option').hidden,
      classical: !document.getElementById('classical-option').hidden,
      rules: !document.querySelector('input[name=rules]').disabled,
    }));
    const cases = [
      { conversion: 'cyr2lat', rules: 'basic', want: { softness: false, classical: false, rules: true } },
      { conversion: 'cyr2lat', rules: 'standard', want: { softness: true, classical: false, rules: true } },
      { conversion: 'lat2cyr', rules: 'standard', want: { softness: false, classical: true, rules: true } },
      { conversion: 'lat2tra', rules: 'standard', want: { softness: false, classical: true, rules: true } },
      { conversion: 'cyr2tra', want: { softness: false, classical: false, rules: false } },
    ];
    for (const c of cases) {
      await page.click(`input[name=conversion][value=${c.conversion}]`);
      if (c.rules) await page.click(`input[name=rules][value=${c.rules}]`);
      assert.deepEqual(await shown(), c.want, `${c.conversion} ${c.rules ?? ''}`);
    }
  });

  test('swap: the result becomes the text, the direction reversed', async () => {
    const page = await open();
    await typeInto(page, sample.cyr);
    const lacinka = lunora.convert(sample.cyr, 'cyr2lat');
    await resultIs(page, lacinka);
    await page.focus('#swap');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#input', (e) => e.value), lacinka);
    assert.equal(await page.$eval('input[name=conversion]:checked', (e) => e.value), 'lat2cyr');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'swap', 'the focus stays on Swap');
    await resultIs(page, lunora.convert(lacinka, 'lat2cyr'));
    await page.click('input[name=conversion][value=cyr2tra]');
    assert.equal(await page.$eval('#swap', (e) => e.disabled), true, 'no way back from a transliteration');
  });

  // Swap, Copy and Save act on the result of the text as it is: none while
  // the engine loads.
  test('before the engine has loaded, Swap, Copy and Save leave the text and the clipboard alone', async () => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    current = await openPage(chromium.browser, server.origin, { hold: (url) => url.endsWith('.wasm') && held });
    const page = current.page;
    await page.goto(`${server.origin}/index.html`, { waitUntil: 'domcontentloaded' });
    await typeInto(page, sample.cyr);
    await page.evaluate(() => navigator.clipboard.writeText('as it was'));
    for (const id of ['swap', 'copy', 'save']) await page.click(`#${id}`);
    assert.equal(await page.$eval('#input', (e) => e.value), sample.cyr, 'the text after Swap');
    assert.equal(await page.$eval('input[name=conversion]:checked', (e) => e.value), 'cyr2lat');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'as it was', 'the clipboard after Copy');
    assert.deepEqual(await page.$$eval('#swap, #copy, #save', (l) => l.map((e) => e.disabled)), [true, true, true]);
    assert.equal(await page.$(ready), null, 'the engine was held');
    release();
    await page.waitForSelector(ready, { timeout: 10000 });
    const lacinka = lunora.convert(sample.cyr, 'cyr2lat');
    await resultIs(page, lacinka);
    await page.click('#swap');
    assert.equal(await page.$eval('#input', (e) => e.value), lacinka, 'the text after Swap, the engine loaded');
  });

  test('after a failed conversion, Swap leaves the text alone', async () => {
    const page = await open();
    await typeInto(page, sample.cyr);
    await resultIs(page, lunora.convert(sample.cyr, 'cyr2lat'));
    // A conversion that runs out of memory, as a large text can.
    await page.evaluate(() => {
      LunoraCore.savedPieceEnd = LunoraCore.pieceEnd;
      LunoraCore.pieceEnd = () => { throw new RangeError('out of memory'); };
    });
    await page.type('#input', 'ў');
    await page.waitForFunction(() => document.getElementById('status').dataset.kind === 'error', { timeout: 5000 });
    await page.click('#swap');
    assert.equal(await page.$eval('#input', (e) => e.value), `${sample.cyr}ў`);
    assert.deepEqual(await page.$$eval('#swap, #copy, #save', (l) => l.map((e) => e.disabled)), [true, true, true]);
    await page.evaluate(() => { LunoraCore.pieceEnd = LunoraCore.savedPieceEnd; });
    await page.type('#input', 'е');
    await resultIs(page, lunora.convert(`${sample.cyr}ўе`, 'cyr2lat'));
    assert.equal(await page.$eval('#swap', (e) => e.disabled), false);
  });

  test('copy puts the result on the clipboard', async () => {
    const page = await open();
    await typeInto(page, sample.cyr);
    await resultIs(page, lunora.convert(sample.cyr, 'cyr2lat'));
    await page.click('#copy');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', { timeout: 5000 });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), lunora.convert(sample.cyr, 'cyr2lat'));
  });

  test('character counts: a surrogate pair is one character', async () => {
    const page = await open('#lang=en');
    await typeInto(page, 'лес 😀');
    await resultIs(page, lunora.convert('лес 😀', 'cyr2lat'));
    assert.equal(await page.$eval('#input-count', (e) => e.textContent), '5 characters');
    assert.equal(await page.$eval('#output-count', (e) => e.textContent), '5 characters');
  });
});

describe('the text views: blocks read back as the lines they show', { timeout: 60000 }, () => {
  // Blocks are cut after the last line feed within 8192 units: `a` ends
  // block 0 at 8000, its line feed the boundary.
  const a = 'а'.repeat(7999) + 'б';
  const b = 'в'.repeat(500);
  const two = `${a}\n${b}\nг`;

  const texts = [
    { why: 'empty', text: '' },
    { why: 'one line', text: 'лес' },
    { why: 'a last empty line', text: 'лес\n' },
    { why: 'empty lines only', text: '\n\n' },
    { why: 'an empty line at a block boundary', text: `${a}\n\n${b}` },
    { why: 'two empty lines at a block boundary', text: `${a}\n\n\n${b}\n` },
    { why: 'a long line, no line feed', text: 'л'.repeat(30000) },
    { why: 'many blocks', text: `${two}\n`.repeat(6) },
  ];
  for (const c of texts) {
    test(`the text as set: ${c.why}`, async () => {
      const page = await open();
      const got = await page.evaluate((t) => {
        const input = document.getElementById('input');
        input.value = t;
        return input.value;
      }, c.text);
      sameText(got, c.text, 'the text');
      await page.$eval('#input', (e) => e.dispatchEvent(new Event('input')));
      await resultIs(page, lunora.convert(c.text, 'cyr2lat'));
    });
  }

  test('line ends become line feeds, as in a textarea', async () => {
    const page = await open();
    assert.equal(await page.evaluate(() => {
      const input = document.getElementById('input');
      input.value = 'а\r\nб\rв\n';
      return input.value;
    }), 'а\nб\nв\n');
  });

  // Puts the caret (or a selection) at offsets of the text as set.
  const select = (page, start, end = start) => page.evaluate((s, e) => {
    const input = document.getElementById('input');
    const point = (offset) => {
      if (input.childNodes.length === 0) return [input, 0];
      let pos = 0;
      for (const block of input.children) {
        const n = block.firstChild.nodeType === Node.TEXT_NODE ? block.firstChild.data.length : 0;
        if (offset <= pos + n) return n ? [block.firstChild, offset - pos] : [block, 0];
        pos += n + 1;
      }
      throw new Error(`no offset ${offset}`);
    };
    input.focus();
    const range = document.createRange();
    range.setStart(...point(s));
    range.setEnd(...point(e));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  }, start, end);

  // Edits by the keyboard, the browser's own editing across the blocks.
  const edits = [
    { why: 'Enter at the end of a block, then a letter', text: two, at: [8000], keys: ['Enter', 'KeyZ'], want: `${a}\nz\n${b}\nг` },
    { why: 'Enter twice in an empty text', text: '', at: [0], type: 'ab', keys: ['Enter', 'Enter', 'KeyC'], want: 'ab\n\nc' },
    { why: 'Backspace at the start of a block joins it to the one before', text: two, at: [8001], keys: ['Backspace'], want: `${a}${b}\nг` },
    { why: 'Delete at the end of a block', text: two, at: [8000], keys: ['Delete'], want: `${a}${b}\nг` },
    { why: 'a selection across blocks typed over', text: two, at: [7995, 8010], keys: ['KeyQ'], want: `${a.slice(0, 7995)}q${b.slice(9)}\nг` },
    { why: 'a selection across blocks deleted', text: two, at: [7995, 8010], keys: ['Backspace'], want: `${a.slice(0, 7995)}${b.slice(9)}\nг` },
    { why: 'select all, delete, type', text: two, at: [3], ctrl: 'KeyA', keys: ['Backspace', 'KeyW'], want: 'w' },
  ];
  for (const c of edits) {
    test(`editing: ${c.why}`, async () => {
      const page = await open();
      await page.$eval('#input', (e, t) => { e.value = t; }, c.text);
      await select(page, ...c.at);
      if (c.type) await page.keyboard.type(c.type);
      if (c.ctrl) await ctrl(page, c.ctrl);
      for (const key of c.keys) await page.keyboard.press(key);
      sameText(await value(page), c.want, 'the text');
      await resultIs(page, lunora.convert(c.want, 'cyr2lat'));
    });
  }

  // Pastes, short and long, with line ends of both kinds, over selections.
  const pastes = [
    { why: 'short, with line ends', paste: 'п\r\nр\n', at: [3] },
    { why: 'short, over a selection across blocks', paste: 'п', at: [7995, 8010] },
    { why: 'long, over a selection across blocks', paste: `${'с\n'.repeat(3000)}т`, at: [7995, 8010] },
    { why: 'long, at the end', paste: 'у'.repeat(5000), at: [two.length] },
  ];
  for (const c of pastes) {
    test(`paste: ${c.why}`, async () => {
      const page = await open();
      await page.$eval('#input', (e, t) => { e.value = t; }, two);
      await page.evaluate((t) => navigator.clipboard.writeText(t), c.paste);
      await select(page, ...c.at);
      await ctrl(page, 'KeyV');
      await page.keyboard.press('KeyX');  // where the caret was left
      const [start, end = start] = c.at;
      const want = `${two.slice(0, start)}${c.paste.replace(/\r\n/g, '\n')}x${two.slice(end)}`;
      sameText(await value(page), want, 'the text');
      await resultIs(page, lunora.convert(want, 'cyr2lat'));
      // Undo: the letter typed, then the paste.
      await ctrl(page, 'KeyZ');
      await ctrl(page, 'KeyZ');
      sameText(await value(page), two, 'the text after undo');
      await resultIs(page, lunora.convert(two, 'cyr2lat'));
    });
  }

  // Copied across a block boundary: the text as shown, one line feed there.
  for (const view of ['input', 'output']) {
    test(`copy and cut of a selection across blocks: ${view}`, async () => {
      const page = await open();
      await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); }, two);
      const shown = view === 'input' ? two : lunora.convert(two, 'cyr2lat');
      await resultIs(page, lunora.convert(two, 'cyr2lat'));
      await page.evaluate((id, s, e) => {
        const v = document.getElementById(id);
        const range = document.createRange();
        range.setStart(v.children[0].firstChild, s);
        range.setEnd(v.children[1].firstChild, e);
        v.focus();
        getSelection().removeAllRanges();
        getSelection().addRange(range);
      }, view, 7990, 10);
      const end = shown.indexOf('\n') + 1 + 10;
      await ctrl(page, 'KeyC');
      sameText(await page.evaluate(() => navigator.clipboard.readText()), shown.slice(7990, end), 'the clipboard');
      if (view === 'input') {
        await ctrl(page, 'KeyX');
        sameText(await value(page), two.slice(0, 7990) + two.slice(end), 'the text after a cut');
      }
    });
  }
});

// A change re-reads the blocks it touched and re-shows the result's blocks
// it changed. The texts are checked against each view read whole from its
// nodes (LunoraText.textOf), after random changes from fixed seeds.
describe('a change re-reads and re-shows only its blocks', { timeout: 120000 }, () => {
  // A text of lines of all lengths: short ones, empty ones, and lines longer
  // than a block (8192 units) with no line feed.
  const lines = (seed, n) => {
    let x = seed;
    const next = (m) => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return (x >>> 8) % m; };
    const out = [];
    for (let i = 0; i < n; i++) {
      const long = next(40) === 0;
      out.push('Ясь ел лён, сьнег. '.repeat(long ? 600 + next(400) : next(12)));
    }
    return out.join('\n');
  };

  for (const seed of [1, 7, 42]) {
    test(`the result view's splices, seed ${seed}: the text as spliced, each splice re-showing only the blocks it spans`, async () => {
      const page = await open();
      const failures = await page.evaluate((seed, start) => {
        let x = seed;
        const next = (m) => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return (x >>> 8) % m; };
        const pieces = ['\n', 'а', 'б', 'в\n', '\n\n', 'ў', '\r', '\0', 'гд\nе'];
        const view = LunoraText.readOnly(document.createElement('div'));
        document.body.append(view);
        let want = start;
        view.value = want;
        const seen = new MutationObserver(() => {});
        seen.observe(view, { childList: true, subtree: true, characterData: true });
        const failed = [];
        for (let op = 0; op < 400 && failed.length < 5; op++) {
          let from = next(want.length + 1);
          const kind = next(20);
          // Mostly keys; now and then a long span, the whole text or a long insert.
          let to = kind === 0 ? want.length : Math.min(want.length, from + (kind === 1 ? next(40000) : next(3)));
          if (kind === 0) from = 0;
          let insert = '';
          const n = kind === 2 ? 2000 : next(4);
          for (let i = 0; i < n; i++) insert += pieces[next(pieces.length)];
          seen.takeRecords();
          view.splice(from, to, insert);
          want = want.slice(0, from) + insert + want.slice(to);
          const touched = new Set();
          for (const r of seen.takeRecords()) {
            let b = r.target;
            while (b && b !== view && b.parentNode !== view) b = b.parentNode;
            if (b === view) for (const a of [...r.addedNodes, ...r.removedNodes]) touched.add(a);
            else if (b) touched.add(b);
          }
          const what = `op ${op}: [${from}, ${to}) of ${want.length - insert.length + to - from} ← ${JSON.stringify(insert.slice(0, 20))}`;
          if (view.value !== want) failed.push(`${what}: value differs`);
          else if (LunoraText.textOf(view) !== want) failed.push(`${what}: the blocks show another text`);
          // A short change within a block or two touches three blocks at most.
          else if (to - from < 3 && insert.length < 12 && touched.size > 3) failed.push(`${what}: ${touched.size} blocks touched`);
        }
        return failed;
      }, seed, lines(seed, 300));
      assert.deepEqual(failures, []);
    });
  }

  for (const seed of [3, 11, 99]) {
    test(`the text view's edits, seed ${seed}: each change it reports is the text's`, async () => {
      const page = await open();
      const failures = await page.evaluate((seed, start) => {
        let x = seed;
        const next = (m) => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return (x >>> 8) % m; };
        const view = LunoraText.editable(document.createElement('div'));
        document.body.append(view);
        view.value = start;
        let was = view.takeChange().text;
        const failed = was === start ? [] : ['the first change is not the whole text'];
        const div = (...kids) => {
          const d = document.createElement('div');
          d.append(...kids);
          return d;
        };
        // The browser's edits, roughly: typing into a block, Enter splitting
        // one, Backspace joining two, blocks removed and made, line breaks.
        const edits = [
          (b) => { if (b.firstChild && b.firstChild.nodeType === Node.TEXT_NODE) b.firstChild.insertData(next(b.firstChild.length + 1), 'щ'); else b.prepend('ы'); },
          (b) => {
            const t = b.firstChild;
            if (!t || t.nodeType !== Node.TEXT_NODE) return;
            const rest = t.splitText(next(t.length + 1));
            b.after(div(rest, ...[...b.childNodes].filter((n) => n !== t)));
          },
          (b) => { const n = b.nextElementSibling; if (n) { b.append(...n.childNodes); n.remove(); } },
          (b) => b.remove(),
          (b) => b.before(div('х', document.createElement('br'), 'ц')),
          (b) => b.append(document.createElement('br')),
          (b) => b.after(div(div('ч'), 'ш')),
          (b) => { if (b.firstChild) b.firstChild.remove(); },
          (b) => b.replaceChildren(),
          (b) => b.after(document.createElement('p')),
        ];
        for (let round = 0; round < 300 && failed.length < 5; round++) {
          const n = 1 + next(3);
          for (let k = 0; k < n; k++) {
            const blocks = view.children;
            if (blocks.length === 0) view.append(div('ж'));
            else edits[next(edits.length)](blocks[next(blocks.length)]);
          }
          // Now and then a text typed straight into the view, not in a block.
          let one = n === 1;
          if (next(60) === 0) { view.append('э'); one = false; }
          if (next(60) === 0) { view.value = view.value.slice(0, 100000); one = false; }
          const c = view.takeChange();
          const now = LunoraText.textOf(view);
          const got = c.text !== undefined ? c.text : was.slice(0, c.from) + c.insert + was.slice(c.to);
          if (got !== now) failed.push(`round ${round}: ${JSON.stringify({ ...c, insert: c.insert && c.insert.slice(0, 30) })} gives another text`);
          else if (view.value !== now) failed.push(`round ${round}: the value is another text`);
          // One edit touches two blocks at most: they are all that is re-read.
          else if (one && c.text === undefined && c.insert.length > 2 * (Math.max(...[...view.children].map((e) => e.textContent.length)) + 1)) {
            failed.push(`round ${round}: ${c.insert.length} units re-read of ${now.length}`);
          }
          was = now;
        }
        return failed;
      }, seed, lines(seed, 400));
      assert.deepEqual(failures, []);
    });
  }

  // A key beside the same character: where the old and new results differ
  // is ambiguous, and the result view's change must still be one of them.
  const beside = [
    { why: 'a letter typed beside the same letter', find: 'zz', key: 'KeyZ' },
    { why: 'Enter between line ends', find: '\n\n', key: 'Enter' },
    { why: 'Backspace between line ends', find: '\n\n', key: 'Backspace' },
    { why: 'Delete between line ends', find: '\n\n', key: 'Delete' },
  ];
  for (const c of beside) {
    test(`a key beside the same character: ${c.why}`, async () => {
      const text = 'ааа\n\n\nzzz\n'.repeat(20000);
      const page = await open();
      await page.$eval('#input', (el, t) => { el.value = t; el.dispatchEvent(new Event('input')); }, text);
      await resultIs(page, lunora.convert(text, 'cyr2lat'), 60000);
      await page.$eval('#input', (el, find) => {
        const t = el.children[el.children.length >> 1].firstChild;
        el.focus();
        getSelection().collapse(t, t.data.indexOf(find) + 1);
      }, c.find);
      await page.keyboard.press(c.key);
      const typed = await value(page);
      assert.equal(typed.length, text.length + (c.key.startsWith('Key') || c.key === 'Enter' ? 1 : -1));
      await resultIs(page, lunora.convert(typed, 'cyr2lat'), 30000);
    });
  }

  // Keys at random places of a text of several pieces, by the browser's own
  // editing: letters, Enter, Backspace joining a block to the one before,
  // Delete joining the next, a selection across blocks typed over, and a
  // paste with CRLF and a NUL. Each change the text view reports must be
  // the text's, each key converts a piece or two and re-shows a few of the
  // result's blocks, and the result stays the whole text's.
  for (const seed of [5, 23]) {
    test(`keys at random places, seed ${seed}: the result is the whole text's, a few blocks re-shown`, async () => {
      const text = lines(seed, 1500);
      const options = { standard: true };
      const page = await open('#conversion=cyr2lat&rules=standard&softness=on');
      await page.$eval('#input', (el, t) => { el.value = t; el.dispatchEvent(new Event('input')); }, text);
      await resultIs(page, lunora.convert(text, 'cyr2lat', options), 60000);
      await page.evaluate(() => {
        const input = document.getElementById('input');
        const take = input.takeChange;
        let was = LunoraText.textOf(input);
        window.wrong = [];
        input.takeChange = () => {
          const c = take();
          const now = LunoraText.textOf(input);
          const got = c.text !== undefined ? c.text : was.slice(0, c.from) + c.insert + was.slice(c.to);
          if (got !== now) window.wrong.push(JSON.stringify({ ...c, insert: c.insert && c.insert.slice(0, 30) }));
          was = now;
          return c;
        };
        const output = document.getElementById('output');
        // The records of a key: given to the callback, as the key takes
        // more than a task.
        let records = [];
        window.seen = new MutationObserver((list) => { records.push(...list); });
        window.seen.observe(output, { childList: true, subtree: true, characterData: true });
        window.forget = () => { window.seen.takeRecords(); records = []; };
        window.touched = () => {
          const blocks = new Set();
          for (const r of [...records, ...window.seen.takeRecords()]) {
            let b = r.target;
            while (b && b !== output && b.parentNode !== output) b = b.parentNode;
            if (b === output) for (const a of [...r.addedNodes, ...r.removedNodes]) blocks.add(a);
            else if (b) blocks.add(b);
          }
          return blocks.size;
        };
      });
      await page.evaluate((t) => navigator.clipboard.writeText(t), 'п\r\nр\0с\r\n');
      let x = seed;
      const next = (m) => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return (x >>> 8) % m; };
      const ops = [['KeyZ'], ['Enter'], ['Backspace'], ['Delete'], ['KeyQ'], ['paste']];
      const report = [];
      for (let op = 0; op < 30; op++) {
        const [key] = ops[next(ops.length)];
        // Where: a block, and in it the start (Backspace), the end (Delete), a
        // selection into the next block (KeyQ) or a place within.
        const r = [next(1 << 20), next(1 << 20)];
        const placed = await page.evaluate((key, r) => {
          const input = document.getElementById('input');
          const blocks = [...input.children].filter((b) => b.firstChild && b.firstChild.nodeType === Node.TEXT_NODE);
          if (blocks.length < 2) return false;
          const i = r[0] % (blocks.length - 1);
          const t = blocks[i].firstChild;
          const range = document.createRange();
          if (key === 'Backspace') range.setStart(t, 0);
          else if (key === 'Delete') range.setStart(t, t.length);
          else range.setStart(t, r[1] % (t.length + 1));
          if (key === 'KeyQ') range.setEnd(blocks[i + 1].firstChild, r[1] % (blocks[i + 1].firstChild.length + 1));
          input.focus();
          getSelection().removeAllRanges();
          getSelection().addRange(range);
          window.forget();
          return true;
        }, key, r);
        if (!placed) break;
        const marks = await page.evaluate(() => performance.getEntriesByName('lunora:result').length);
        if (key === 'paste') await ctrl(page, 'KeyV');
        else await page.keyboard.press(key);
        await page.waitForFunction((n) => performance.getEntriesByName('lunora:result').length > n, { timeout: 20000 }, marks);
        const done = await page.evaluate(() => ({
          converted: performance.getEntriesByName('lunora:result').pop().detail.converted, touched: window.touched(),
        }));
        report.push(`${key}: ${done.converted} converted, ${done.touched} blocks`);
        // Two pieces where a line feed between them went, and a line.
        assert.ok(done.converted <= 2 * ((1 << 16) + 20000), `op ${op}, ${key}: converted ${done.converted} units`);
        assert.ok(done.touched <= 4, `op ${op}, ${key}: ${done.touched} blocks of the result re-shown`);
      }
      const typed = await value(page);
      assert.notEqual(typed, text);
      assert.ok(!typed.includes('\r') && typed.includes('\0'), 'the paste, its line ends as line feeds');
      assert.deepEqual(await page.evaluate(() => window.wrong), [], 'changes the text view reported');
      sameText(typed, await page.$eval('#input', (el) => LunoraText.textOf(el)), 'the text read whole');
      await resultIs(page, lunora.convert(typed, 'cyr2lat', options), 30000);
      console.log(report.join('; '));
    });
  }
});

describe('files', { timeout: 60000 }, () => {
  const text = 'Прывітанне, свет!\r\nЎ ёлцы — Іван.\n';
  // Windows-1251 for the letters of `text`.
  const cp1251 = (s) => Buffer.from([...s].map((ch) => {
    const c = ch.codePointAt(0);
    if (c >= 0x410 && c <= 0x44f) return c - 0x410 + 0xc0;
    const other = { 0x401: 0xa8, 0x451: 0xb8, 0x406: 0xb2, 0x456: 0xb3, 0x40e: 0xa1, 0x45e: 0xa2, 0x2014: 0x97 };
    if (c in other) return other[c];
    assert.ok(c < 0x80, `no Windows-1251 byte for U+${c.toString(16)}`);
    return c;
  }));
  const utf16be = (s) => Buffer.from(s, 'utf16le').swap16();
  const cases = [
    { why: 'UTF-8', bytes: Buffer.from(text, 'utf8') },
    { why: 'UTF-8 with BOM', bytes: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]) },
    { why: 'UTF-16LE with BOM', bytes: Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]) },
    { why: 'UTF-16BE with BOM', bytes: Buffer.concat([Buffer.from([0xfe, 0xff]), utf16be(text)]) },
    { why: 'Windows-1251 chosen from the list', bytes: cp1251(text), encoding: 'windows-1251' },
    { why: 'Windows-1251 found not to be UTF-8', bytes: cp1251(text) },
  ];
  for (const [i, c] of cases.entries()) {
    test(`open: ${c.why}`, async () => {
      const path = join(tmp.dir, `open-${i}.txt`);
      writeFileSync(path, c.bytes);
      const page = await open();
      if (c.encoding) await page.select('#encoding', c.encoding);
      const chooser = await page.$('#file');
      await chooser.uploadFile(path);
      // A textarea holds line feeds only.
      const shown = text.replace(/\r\n/g, '\n');
      await page.waitForFunction((t) => document.getElementById('input').value === t, { timeout: 5000 }, shown)
        .catch(async () => assert.equal(await page.$eval('#input', (e) => e.value), shown));
      await resultIs(page, lunora.convert(shown, 'cyr2lat'));
    });
  }

  // A file dropped on the panes, as a browser hands it over.
  const dropFile = (page, name, type, text) => page.evaluate((n, t, x) => {
    const data = new DataTransfer();
    data.items.add(new File([x], n, { type: t }));
    const target = document.getElementById('output');
    for (const kind of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  }, name, type, text);

  test('a .txt file dropped on the page opens', async () => {
    const page = await open();
    await typeInto(page, 'было');
    await dropFile(page, 'dropped.txt', 'text/plain', text);
    const shown = text.replace(/\r\n/g, '\n');
    await page.waitForFunction((t) => document.getElementById('input').value === t, { timeout: 5000 }, shown)
      .catch(async () => assert.equal(await page.$eval('#input', (e) => e.value), shown));
    await resultIs(page, lunora.convert(shown, 'cyr2lat'));
    assert.match(await page.$eval('#status', (e) => e.textContent), /Opened dropped\.txt \(UTF-8\)/);
  });

  test('a file of another kind dropped on the page leaves the text alone', async () => {
    const page = await open();
    await typeInto(page, 'было');
    await dropFile(page, 'photo.png', 'image/png', '\x89PNG');
    assert.match(await page.$eval('#status', (e) => e.textContent), /photo\.png is not a text file/);
    assert.equal(await page.$eval('#input', (e) => e.value), 'было');
  });

  // Each file read by its own bytes: a file found not to be UTF-8 leaves the
  // choice on auto; a byte-order mark wins over any choice; a new choice
  // reads the last file again, unless its text was edited since.
  test('open: one file after another, the encoding by each file\'s bytes', async () => {
    const shown = text.replace(/\r\n/g, '\n');
    const mojibake = new TextDecoder('windows-1251').decode(Buffer.from(text, 'utf8')).replace(/\r\n/g, '\n');
    const steps = [
      { file: cases[5].bytes, want: shown, said: 'Windows-1251' },
      { file: cases[0].bytes, want: shown, said: 'UTF-8' },
      { file: cases[2].bytes, want: shown, said: 'UTF-16LE' },
      { encoding: 'windows-1251', want: shown, said: 'UTF-16LE' },  // the last file again, its mark wins
      { file: cases[0].bytes, want: mojibake, said: 'Windows-1251' },
      { file: cases[1].bytes, want: shown, said: 'UTF-8' },
      { file: cases[3].bytes, want: shown, said: 'UTF-16BE' },
      { file: cases[0].bytes, want: mojibake },
      { encoding: 'auto', want: shown, said: 'UTF-8' },
    ];
    const page = await open();
    for (const [i, s] of steps.entries()) {
      const what = `step ${i}${s.encoding ? `, ${s.encoding} chosen` : ''}`;
      if (s.encoding) {
        await page.select('#encoding', s.encoding);
      } else {
        const path = join(tmp.dir, `sequence-${i}.txt`);
        writeFileSync(path, s.file);
        await page.$eval('#status', (e) => { e.textContent = ''; });
        await (await page.$('#file')).uploadFile(path);
      }
      await page.waitForFunction((t) => document.getElementById('input').value === t, { timeout: 5000 }, s.want)
        .catch(async () => sameText(await page.$eval('#input', (e) => e.value), s.want, what));
      if (s.said) assert.match(await page.$eval('#status', (e) => e.textContent), new RegExp(s.said), what);
      await resultIs(page, lunora.convert(s.want, 'cyr2lat'));
    }
    assert.equal(await page.$eval('#encoding', (e) => e.value), 'auto');
    // Once the text is edited, a new choice reads no file over the edits.
    await page.focus('#input');
    await page.keyboard.down('Control');
    await page.keyboard.press('End');
    await page.keyboard.up('Control');
    await page.keyboard.type('дапісана');
    const edited = shown + 'дапісана';
    await page.waitForFunction((t) => document.getElementById('input').value === t, { timeout: 5000 }, edited);
    await page.select('#encoding', 'windows-1251');
    await wait(200);
    sameText(await page.$eval('#input', (e) => e.value), edited, 'the edits after a new choice');
  });

  // Saved: the result in UTF-8, with the line ends of the file opened.
  const lf = text.replace(/\r\n/g, '\n');
  const crlf = lf.replace(/\n/g, '\r\n');
  const saves = [
    { why: 'typed text', text: lf, name: 'lunora-cyr2tra.txt' },
    { why: 'a file with CR LF', text: crlf, file: 'Ліст.txt', name: 'Ліст-cyr2tra.txt' },
  ];
  for (const [i, c] of saves.entries()) {
    test(`save: ${c.why}`, async () => {
      const downloads = join(tmp.dir, `downloads-${i}`);
      mkdirSync(downloads);
      const page = await open('#conversion=cyr2tra');
      const cdp = await page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      if (c.file) {
        writeFileSync(join(tmp.dir, c.file), c.text);
        await (await page.$('#file')).uploadFile(join(tmp.dir, c.file));
      } else {
        await typeInto(page, c.text);
      }
      await resultIs(page, lunora.convert(lf, 'cyr2tra'));
      await page.click('#save');
      const file = join(downloads, c.name);
      for (let t = 0; t < 100 && !existsSync(file); t++) await wait(50);
      assert.equal(readFileSync(file, 'utf8'), lunora.convert(c.text, 'cyr2tra'));
    });
  }
});

describe('a large text', { timeout: 120000 }, () => {
  let big;
  before(() => {
    const corpus = makeCorpus(tmp.dir);
    big = '';
    while (big.length < 1 << 20) big += corpus;
    big = big.slice(0, big.lastIndexOf('\n', 1 << 20) + 1);
  });

  test('a 1 MB paste converts, and typing after it stays responsive', async () => {
    const page = await open();
    await page.evaluate((t) => navigator.clipboard.writeText(t), big);
    await page.focus('#input');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    await resultIs(page, lunora.convert(big, 'cyr2lat'), 60000);
    // A key's time: until the next frame after it, the page's conversion
    // and the browser's layout included (a textarea took a second for each
    // key here). Typed at the start, before the whole text; the bound is far
    // above what it takes, for a loaded machine.
    await page.keyboard.down('Control');
    await page.keyboard.press('Home');
    await page.keyboard.up('Control');
    const keys = [];
    for (const key of ['KeyA', 'KeyB', 'Enter', 'Backspace']) {
      const start = Date.now();
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
      keys.push(Date.now() - start);
    }
    const typed = await page.$eval('#input', (e) => e.value);
    sameText(typed.slice(0, 10), `ab${big.slice(0, 8)}`, 'the text typed at the start');
    await resultIs(page, lunora.convert(typed, 'cyr2lat'), 30000);
    console.log(`keys: ${keys.join(', ')} ms`);
    assert.ok(Math.max(...keys) < 1000, `key presses took ${keys.join(', ')} ms`);
  });

  // While a text converts in slices the result shown is the old text's:
  // Swap must not put it in the text.
  test('while a text converts in slices, Swap, Copy and Save wait for its result', async () => {
    const page = await open('#conversion=cyr2lat&rules=standard&softness=on');
    await typeInto(page, sample.cyr);
    await resultIs(page, lunora.convert(sample.cyr, 'cyr2lat', { standard: true }));
    const huge = big.repeat(4);
    const during = await page.evaluate((t) => {
      const input = document.getElementById('input');
      input.value = t;
      input.dispatchEvent(new Event('input'));
      const buttons = ['swap', 'copy', 'save'].map((id) => document.getElementById(id));
      const slices = !document.getElementById('progress').hidden;
      const disabled = buttons.map((b) => b.disabled);
      buttons[0].click();
      return { slices, disabled, kept: input.value === t };
    }, huge);
    assert.ok(during.slices, 'the text converts in slices');
    assert.deepEqual(during, { slices: true, disabled: [true, true, true], kept: true });
    await page.waitForFunction(() => !document.getElementById('swap').disabled, { timeout: 60000 });
    assert.equal(await page.$eval('#output', (e) => e.value.length), lunora.convert(huge, 'cyr2lat', { standard: true }).length);
  });

  // A key converts the piece it touched (pieces of 64K units, cut by the
  // engine at line feeds), and the result is still the whole text's.
  const edits = [
    { why: 'a letter typed in the middle', at: 0.5, keys: ['KeyZ'], most: 1 },
    { why: 'a letter typed at the start', at: 0, keys: ['KeyZ'], most: 1 },
    { why: 'a letter typed at the end', at: 1, keys: ['KeyZ'], most: 1 },
    { why: 'a line end typed in the middle', at: 0.5, keys: ['Enter'], most: 1 },
    { why: 'letters deleted in the middle', at: 0.5, keys: ['Backspace', 'Backspace', 'Delete'], most: 1 },
  ];
  for (const e of edits) {
    test(`a key in a large text converts only what it touched: ${e.why}`, async () => {
      const page = await open('#conversion=cyr2lat&rules=standard&softness=on');
      await page.$eval('#input', (el, t) => { el.value = t; el.dispatchEvent(new Event('input')); }, big);
      await resultIs(page, lunora.convert(big, 'cyr2lat', { standard: true }), 60000);
      await page.focus('#input');
      // The caret in the block at that place of the text.
      await page.$eval('#input', (el, at) => {
        const blocks = el.children;
        const block = blocks[Math.min(blocks.length - 1, Math.floor(at * blocks.length))];
        const node = block.firstChild;
        // The text ends with a line feed: its last block is an empty line.
        if (node.nodeType !== Node.TEXT_NODE) getSelection().collapse(block, 0);
        else getSelection().collapse(node, at === 1 ? node.data.length : Math.floor(node.data.length / 2));
      }, e.at);
      const converted = [];
      for (const key of e.keys) {
        const before = await page.evaluate(() => performance.getEntriesByName('lunora:result').length);
        await page.keyboard.press(key);
        await page.waitForFunction((n) => performance.getEntriesByName('lunora:result').length > n, { timeout: 20000 }, before);
        converted.push(await page.evaluate(() => performance.getEntriesByName('lunora:result').pop().detail.converted));
      }
      const typed = await page.$eval('#input', (el) => el.value);
      assert.notEqual(typed, big);
      await resultIs(page, lunora.convert(typed, 'cyr2lat', { standard: true }), 30000);
      // At most a piece and a line for each key; the whole text was 1 MB.
      for (const n of converted) assert.ok(n > 0 && n <= e.most * ((1 << 16) + 200), `a key converted ${converted.join(', ')} units`);
    });
  }

  // Where a piece ends, the line after it may join the line before: the
  // kept piece after must then convert again (ал + ябл is not ał + jabł).
  test('a line end deleted where a piece ends converts the pieces on both sides', async () => {
    const line = 'ябл ал\n';
    const text = line.repeat(160000);
    const page = await open();
    await page.$eval('#input', (el, t) => { el.value = t; el.dispatchEvent(new Event('input')); }, text);
    await resultIs(page, lunora.convert(text, 'cyr2lat'), 60000);
    // The first piece: up to the last line feed within 64K units; its place
    // in the blocks of the view, cut the same way at 8K.
    const cut = text.lastIndexOf('\n', (1 << 16) - 1) + 1;
    const block = text.lastIndexOf('\n', (1 << 13) - 1) + 1;
    await page.focus('#input');
    await page.$eval('#input', (el, b, o) => getSelection().collapse(el.children[b].firstChild, o),
      Math.floor(cut / block), cut % block);
    await page.keyboard.press('Backspace');
    const typed = await page.$eval('#input', (el) => el.value);
    sameText(typed, text.slice(0, cut - 1) + text.slice(cut), 'the text');
    await resultIs(page, lunora.convert(typed, 'cyr2lat'), 30000);
  });

  test('a new choice converts the whole text again', async () => {
    const page = await open('#conversion=cyr2lat&rules=standard&softness=on');
    await page.$eval('#input', (el, t) => { el.value = t; el.dispatchEvent(new Event('input')); }, big);
    await resultIs(page, lunora.convert(big, 'cyr2lat', { standard: true }), 60000);
    await page.click('#softness');
    await resultIs(page, lunora.convert(big, 'cyr2lat', { standard: true, softness: false }), 60000);
    assert.equal(await page.evaluate(() => performance.getEntriesByName('lunora:result').pop().detail.converted), big.length);
  });

  test('the result of a text in slices is the whole text\'s', async () => {
    // Slices end at line ends; the standard rules look across words.
    const page = await open('#conversion=cyr2lat&rules=standard&softness=on');
    await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); }, big);
    await resultIs(page, lunora.convert(big, 'cyr2lat', { standard: true }), 60000);
  });
});

describe('the browser\'s copies in and out of wasm memory', { timeout: 60000 }, () => {
  // Without Node's Buffer: a loop in, a TextDecoder (or fromCharCode where
  // it refuses) out.
  const texts = ['\uFEFFбел', 'ле\uD800ля', '\uDC00мова\uDBFF', 'л\0я\r\n😀', 'x'.repeat(70000) + 'ля'];
  test('they keep every unit: byte-order marks, lone surrogates, NULs', async () => {
    const page = await open();
    const got = await page.evaluate(async (list) => {
      const engine = LunoraCore.connect(await WebAssembly.compile(await (await fetch('lunora.wasm')).arrayBuffer()));
      return list.map((t) => engine.convert(t, 'cyr2lat'));
    }, texts);
    assert.deepEqual(got, texts.map((t) => lunora.convert(t, 'cyr2lat')));
  });
});

describe('the address keeps the choice', { timeout: 60000 }, () => {
  const fragments = [
    { fragment: '#conversion=lat2cyr&rules=standard&classical=on', conversion: 'lat2cyr', options: { standard: true, classical: true } },
    { fragment: '#conversion=cyr2lat&rules=standard&softness=off', conversion: 'cyr2lat', options: { standard: true, softness: false } },
    { fragment: '#conversion=lat2tra&rules=basic', conversion: 'lat2tra', options: {} },
  ];
  for (const f of fragments) {
    test(`a link opens the same view: ${f.fragment}`, async () => {
      const page = await open(f.fragment);
      const text = f.conversion === 'cyr2lat' ? sample.cyr : sample.lat;
      await typeInto(page, text);
      await resultIs(page, lunora.convert(text, f.conversion, f.options));
    });
  }

  // A link followed in the open page: as on a fresh load, the options it
  // does not name at their defaults, and the address as a fresh load writes
  // it. Values in any case.
  const follows = [
    { from: '#conversion=lat2cyr&rules=standard&classical=on&lang=be', to: '#conversion=lat2cyr&rules=standard',
      want: { conversion: 'lat2cyr', rules: 'standard', classical: false, lang: 'en' }, options: { standard: true } },
    { from: '#conversion=cyr2lat&rules=standard&softness=off', to: '#conversion=LAT2CYR&rules=Standard&classical=ON',
      want: { conversion: 'lat2cyr', rules: 'standard', classical: true }, options: { standard: true, classical: true } },
    { from: '#conversion=lat2tra&rules=standard&classical=on', to: '#lang=BE-latn',
      want: { conversion: 'cyr2lat', rules: 'basic', lang: 'be-Latn' }, options: {} },
  ];
  const state = (page) => page.evaluate(() => ({
    conversion: document.querySelector('input[name=conversion]:checked').value,
    rules: document.querySelector('input[name=rules]:checked').value,
    softness: document.getElementById('softness').checked,
    classical: document.getElementById('classical').checked,
    lang: document.documentElement.lang,
    hash: location.hash,
  }));
  for (const f of follows) {
    test(`a link followed in the open page: ${f.from} to ${f.to}`, async () => {
      let page = await open(f.to);
      const fresh = await state(page);
      for (const [k, v] of Object.entries(f.want)) assert.equal(fresh[k], v, `${k} on a fresh load`);
      assert.deepEqual(current.errors, []);
      await page.close();
      page = await open(f.from);
      await page.evaluate((h) => { location.hash = h; }, f.to);
      await page.waitForFunction((h) => location.hash === h, { timeout: 5000 }, fresh.hash)
        .catch(() => {});
      assert.deepEqual(await state(page), fresh);
      const text = f.want.conversion === 'cyr2lat' ? sample.cyr : sample.lat;
      await typeInto(page, text);
      await resultIs(page, lunora.convert(text, f.want.conversion, f.options));
    });
  }

  test('choices made on the page survive a reload', async () => {
    const page = await open();
    await page.click('input[name=conversion][value=lat2cyr]');
    await page.click('input[name=rules][value=standard]');
    await page.click('#classical');
    await page.select('#language', 'be-Latn');
    const hash = await page.evaluate(() => location.hash);
    await page.reload();
    await page.waitForSelector(ready, { timeout: 10000 });
    assert.equal(await page.evaluate(() => location.hash), hash);
    assert.equal(await page.$eval('input[name=conversion]:checked', (e) => e.value), 'lat2cyr');
    assert.equal(await page.$eval('input[name=rules]:checked', (e) => e.value), 'standard');
    assert.equal(await page.$eval('#classical', (e) => e.checked), true);
    assert.equal(await page.$eval('html', (e) => e.lang), 'be-Latn');
    await typeInto(page, sample.lat);
    await resultIs(page, lunora.convert(sample.lat, 'lat2cyr', { standard: true, classical: true }));
  });
});

describe('language, layout and keyboard', { timeout: 60000 }, () => {
  const languages = [
    { browser: ['be-BY', 'ru'], lang: 'be', legend: 'Пераўтварэнне' },
    { browser: ['be-Latn', 'be'], lang: 'be-Latn', legend: null },  // the Cyrillic legend in lacinka
    { browser: ['en-GB'], lang: 'en', legend: 'Conversion' },
    { browser: ['pl', 'de'], lang: 'en', legend: 'Conversion' },
    { browser: ['ru', 'be'], lang: 'be', legend: 'Пераўтварэнне' },
  ];
  for (const l of languages) {
    test(`browser languages ${l.browser.join(', ')}: interface in ${l.lang}`, async () => {
      const page = await open('', { languages: l.browser });
      assert.equal(await page.$eval('html', (e) => e.lang), l.lang);
      const legend = l.legend ?? lunora.convert('Пераўтварэнне', 'cyr2lat', { standard: true });
      assert.equal(await page.$eval('#conversions legend', (e) => e.textContent), legend);
    });
  }

  test('every control has a name a screen reader says', async () => {
    const page = await open('#lang=en');
    const tree = await page.accessibility.snapshot({ interestingOnly: true });
    const unnamed = [];
    const walk = (node) => {
      if (['textbox', 'button', 'radio', 'checkbox', 'combobox'].includes(node.role) && !node.name?.trim()) {
        unnamed.push(node.role);
      }
      for (const child of node.children || []) walk(child);
    };
    walk(tree);
    assert.deepEqual(unnamed, []);
    const names = [];
    const collect = (node) => { if (node.role === 'textbox') names.push(node.name); (node.children || []).forEach(collect); };
    collect(tree);
    assert.deepEqual(names, ['Text', 'Result']);
  });

  test('the keyboard alone: arrow keys change the conversion', async () => {
    const page = await open();
    await typeInto(page, sample.cyr);
    await page.focus('input[name=conversion]:checked');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('input[name=conversion]:checked', (e) => e.value), 'lat2cyr');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('input[name=conversion]:checked', (e) => e.value), 'cyr2tra');
    await resultIs(page, lunora.convert(sample.cyr, 'cyr2tra'));
    // Tab reaches the result and the buttons.
    const reached = new Set();
    for (let i = 0; i < 20; i++) {
      await page.keyboard.press('Tab');
      reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.name));
    }
    for (const id of ['input', 'file', 'encoding', 'output', 'copy', 'save', 'language']) assert.ok(reached.has(id), `Tab reaches #${id}`);
  });

  // A phone's screen, and what is left of it with the on-screen keyboard open.
  const phones = [
    { why: 'a phone', width: 390, height: 844 },
    { why: 'a phone with its keyboard open', width: 390, height: 520 },
    { why: 'a small phone', width: 320, height: 480 },
  ];
  for (const p of phones) {
    test(`phone width, ${p.why}: the result shows above the text while typing, nothing wider than the screen`, async () => {
      const page = await open();
      await page.setViewport({ width: p.width, height: p.height, isMobile: true, hasTouch: true });
      await page.focus('#input');
      await page.keyboard.type(sample.cyr);
      await resultIs(page, lunora.convert(sample.cyr, 'cyr2lat'));
      const layout = await page.evaluate(() => {
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        return {
          scrollWidth: document.documentElement.scrollWidth, width: innerWidth, height: innerHeight,
          input: box('input').toJSON(), output: box('output').toJSON(),
          focused: document.activeElement.id, folded: !document.getElementById('fold').open,
        };
      });
      assert.equal(layout.focused, 'input');
      assert.ok(layout.scrollWidth <= layout.width, `page ${layout.scrollWidth} px wide on a ${layout.width} px screen`);
      assert.ok(layout.output.bottom <= layout.input.top, 'result above the text');
      // The result's first lines at least, and the text being typed, on screen.
      assert.ok(layout.output.top >= 0 && layout.output.top + 60 <= layout.height, `result at ${layout.output.top} px of ${layout.height}`);
      assert.ok(layout.input.top < layout.height && layout.input.bottom > 0, 'the text on screen');
      assert.ok(layout.output.right <= layout.width);
      assert.ok(layout.folded, 'the options folded');
    });
  }

  test('phone width: the folded options open and still choose', async () => {
    const page = await open();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await typeInto(page, sample.cyr);
    assert.equal(await page.$eval('#fold-choice', (e) => e.textContent), 'Cyrillic → lacinka, Basic');
    await page.click('#fold > summary');
    await page.click('input[name=conversion][value=cyr2tra]');
    await resultIs(page, lunora.convert(sample.cyr, 'cyr2tra'));
    assert.equal(await page.$eval('#fold-choice', (e) => e.textContent), 'Cyrillic → transliteration');
    // Back at a desktop's width the options are open, their summary gone.
    await page.setViewport({ width: 1000, height: 700 });
    await page.waitForFunction(() => document.getElementById('fold').open, { timeout: 2000 });
    assert.equal(await page.$eval('#fold > summary', (e) => getComputedStyle(e).display), 'none');
  });

  // Each pane's lang follows the script it holds.
  const scripts = [
    { conversion: 'cyr2lat', input: 'be-Cyrl', output: 'be-Latn' },
    { conversion: 'lat2cyr', input: 'be-Latn', output: 'be-Cyrl' },
    { conversion: 'cyr2tra', input: 'be-Cyrl', output: 'en' },
    { conversion: 'lat2tra', input: 'be-Latn', output: 'en' },
  ];
  for (const c of scripts) {
    test(`each pane's language by its script: ${c.conversion}`, async () => {
      // Whatever the interface speaks.
      const page = await open('#lang=be');
      await page.click(`input[name=conversion][value=${c.conversion}]`);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('input').lang, document.getElementById('output').lang]),
        [c.input, c.output]);
    });
  }

  test('Belarusian counts group digits with a space', async () => {
    const page = await open('#lang=be');
    await page.$eval('#input', (e) => {
      // 1,234,567 characters; щ becomes two.
      e.value = `${'щ'.repeat(999)}\n`.repeat(1234) + 'щ'.repeat(567);
      e.dispatchEvent(new Event('input'));
    });
    await page.waitForFunction(() => document.getElementById('output-count').textContent.startsWith('2'), { timeout: 20000 });
    assert.equal(await page.$eval('#input-count', (e) => e.textContent), '1\u00a0234\u00a0567 сімвалаў');
    assert.equal(await page.$eval('#output-count', (e) => e.textContent), '2\u00a0467\u00a0900 сімвалаў');
    await page.select('#language', 'en');
    assert.equal(await page.$eval('#input-count', (e) => e.textContent), '1,234,567 characters');
  });

  test('a screenshot for the README', async () => {
    const page = await open('#conversion=cyr2lat&rules=standard&softness=on&lang=en');
    await page.setViewport({ width: 1000, height: 640 });
    const text = 'Беларуская мова — адна з усходнеславянскіх моў.\nСнег ляжыць на полі, і ўсё навокал бялюткае.';
    await typeInto(page, text);
    await resultIs(page, lunora.convert(text, 'cyr2lat', { standard: true }));
    const dir = process.env.LUNORA_SCREENSHOTS || join(wasmBuild, 'screenshots');
    mkdirSync(dir, { recursive: true });
    await page.screenshot({ path: join(dir, 'web.png') });
    assert.ok(readFileSync(join(dir, 'web.png')).length > 1000);
    // And on a phone, typing (a new viewport of this kind loads the page again).
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.waitForSelector(ready, { timeout: 10000 });
    await page.focus('#input');
    await page.keyboard.type(text);
    await resultIs(page, lunora.convert(text, 'cyr2lat', { standard: true }));
    await page.screenshot({ path: join(dir, 'web-phone.png') });
    assert.ok(readFileSync(join(dir, 'web-phone.png')).length > 1000);
  });
});

describe('accessibility in both colour schemes, at desktop and phone widths', { timeout: 120000 }, () => {
  const axe = readFileSync(join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  const views = [];
  for (const scheme of ['light', 'dark']) {
    for (const screen of [{ name: 'desktop', width: 1200, height: 800 }, { name: 'phone', width: 390, height: 844, isMobile: true, hasTouch: true }]) {
      views.push({ scheme, screen });
    }
  }

  async function openIn(view) {
    current = await openPage(chromium.browser, server.origin);
    const { page } = current;
    // axe's script comes from the test, not the page's own files.
    await page.setBypassCSP(true);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: view.scheme }]);
    await page.setViewport(view.screen);
    await page.goto(`${server.origin}/index.html#lang=en`);
    await page.waitForSelector(ready, { timeout: 10000 });
    await typeInto(page, sample.cyr);
    // An error in the status line, in its own colour.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['x'], 'photo.png', { type: 'image/png' }));
      document.getElementById('input').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    return page;
  }

  for (const view of views) {
    test(`axe finds nothing: ${view.scheme}, ${view.screen.name}`, async () => {
      const page = await openIn(view);
      await page.evaluate(axe);
      const found = await page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] })).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      assert.deepEqual(found, []);
    });

    // What axe does not measure: borders and the focus ring against what
    // they are drawn on, 3:1 at least.
    test(`borders and the focus ring stand out: ${view.scheme}, ${view.screen.name}`, async () => {
      const page = await openIn(view);
      await page.focus('#input');
      const pairs = await page.evaluate(() => {
        const focused = document.getElementById('input');
        if (!focused.matches(':focus-visible') || getComputedStyle(focused).outlineStyle === 'none') return [['no focus ring']];
        const probe = document.createElement('div');
        document.body.append(probe);
        const resolve = (color) => { probe.style.color = color; return getComputedStyle(probe).color; };
        const canvas = resolve('Canvas');
        const style = (id) => getComputedStyle(document.getElementById(id) || document.querySelector(id));
        const ring = style('#input').outlineColor;
        const out = [
          ['the text\'s border', style('#input').borderTopColor, canvas],
          ['the result\'s border', style('#output').borderTopColor, style('#output').backgroundColor],
          ['a box of options', style('#conversions').borderTopColor, canvas],
          ['a button\'s border', style('#copy').borderTopColor, canvas],
          ['the focus ring', ring, canvas],
          ['the focus ring on the result', ring, style('#output').backgroundColor],
        ];
        probe.remove();
        return out;
      });
      const channels = (c) => {
        const n = c.match(/-?[\d.]+/g).map(Number);
        return c.startsWith('color(') ? n.slice(0, 3) : n.slice(0, 3).map((x) => x / 255);
      };
      const luminance = (c) => {
        const [r, g, b] = channels(c).map((x) => (x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      for (const [what, fore, back] of pairs) {
        assert.ok(fore && back, what);
        const [hi, lo] = [luminance(fore), luminance(back)].sort((a, b) => b - a);
        const ratio = (hi + 0.05) / (lo + 0.05);
        assert.ok(ratio >= 3, `${what}: ${fore} on ${back} is ${ratio.toFixed(2)}:1`);
      }
    });
  }
});

describe('offline from file://', { timeout: 60000 }, () => {
  test('the page opened as a file converts, reading only its own files', async () => {
    current = await openPage(chromium.browser, fileUrl(site));
    const page = current.page;
    await page.goto(`${fileUrl(join(site, 'index.html'))}#conversion=lat2cyr`);
    await page.waitForSelector(ready, { timeout: 10000 });
    await typeInto(page, sample.lat);
    await resultIs(page, lunora.convert(sample.lat, 'lat2cyr'));
    for (const url of current.requests) assert.ok(url.startsWith(fileUrl(site)), url);
  });
});
