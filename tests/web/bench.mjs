// The web build's benchmark: the WebAssembly engine, both builds (scalar
// rules, and the vector kernel on WebAssembly SIMD), against the same code
// built natively, on 1 MiB of the corpus in one run; then a 1 MB paste in
// the page, from the paste to the result on screen, a 10 MB paste, and keys
// typed in a 10 MB text.
//   node tests/web/bench.mjs [page]   (after cmake --build --preset wasm; npm ci here)
//   page: the page's figures only
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launch, openPage, serve } from './browser.mjs';
import { loadModule, makeCorpus, root, tempDir } from './support.mjs';

const REPEAT = 21;
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const lunora = await loadModule('scalar');
const simd = await loadModule('simd');
const tmp = tempDir('lunora-bench-');

const pageOnly = process.argv.includes('page');

try {
  const corpus = makeCorpus(tmp.dir);
  const size = (1 << 20) / 2;  // 1 MiB of UTF-16: 524,288 characters
  let cyr = '';
  while (cyr.length < size) cyr += corpus;
  cyr = cyr.slice(0, size);
  const lat = lunora.convert(cyr, 'cyr2lat');
  const latStandard = lunora.convert(cyr, 'cyr2lat', { standard: true });

  // The native side: the glue over the engine of the cli preset's Release
  // build (./lunora builds it when it is missing or stale).
  const exe = join(tmp.dir, 'native-bench');
  if (!pageOnly) execFileSync(join(root, 'lunora'), ['--version'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (!pageOnly) execFileSync('g++', ['-std=c++20', '-O3', '-DNDEBUG', '-finput-charset=UTF-8', `-I${join(root, 'engine')}`, '-o', exe,
    join(root, 'tests', 'web', 'native-bench.cpp'), join(root, 'web', 'wasm', 'lunora_wasm.cpp'),
    join(root, 'build', 'cli', 'engine', 'liblunora_engine.a')]);

  const cases = [
    { name: 'Cyr2Lat', conversion: 'cyr2lat', code: 0, rules: 2, text: cyr },
    { name: 'Lat2Cyr', conversion: 'lat2cyr', code: 1, rules: 2, text: lat },
    { name: 'Cyr2Tra', conversion: 'cyr2tra', code: 2, rules: 2, text: cyr },
    { name: 'Lat2Tra', conversion: 'lat2tra', code: 3, rules: 2, text: lat },
    { name: 'Cyr2Lat standard', conversion: 'cyr2lat', code: 0, rules: 3, options: { standard: true }, text: cyr },
    { name: 'Cyr2Lat standard, no softness', conversion: 'cyr2lat', code: 0, rules: 1, options: { standard: true, softness: false }, text: cyr },
    { name: 'Lat2Cyr standard', conversion: 'lat2cyr', code: 1, rules: 3, options: { standard: true }, text: latStandard },
    { name: 'Lat2Cyr standard, classical', conversion: 'lat2cyr', code: 1, rules: 7, options: { standard: true, classical: true }, text: latStandard },
    { name: 'Lat2Tra standard', conversion: 'lat2tra', code: 3, rules: 3, options: { standard: true }, text: latStandard },
    { name: 'Lat2Tra standard, classical', conversion: 'lat2tra', code: 3, rules: 7, options: { standard: true, classical: true }, text: latStandard },
  ];
  if (!pageOnly) {
    console.log(`1 MiB of the corpus (${size} UTF-16 units), median of ${REPEAT}; wasm: convert() with its copies in and out`);
    console.log('| Conversion | wasm scalar (ms) | wasm SIMD (ms) | native (ms) | scalar / native | SIMD / native |\n|---|---|---|---|---|---|');
  }
  for (const c of pageOnly ? [] : cases) {
    const file = join(tmp.dir, `${c.conversion}.utf16`);
    writeFileSync(file, Buffer.from(c.text, 'utf16le'));
    // Measured alternately, so that a busy moment of the machine hits both.
    const wasm = [];
    const vector = [];
    const native = [];
    const time = (module, into) => {
      for (let k = 0; k < REPEAT; k++) {
        const start = performance.now();
        module.convert(c.text, c.conversion, c.options);
        into.push(performance.now() - start);
      }
    };
    for (let i = 0; i < 3; i++) {
      time(lunora, wasm);
      time(simd, vector);
      native.push(Number(execFileSync(exe, [file, String(c.code), String(c.rules), String(REPEAT)], { encoding: 'utf8' })));
    }
    const w = median(wasm);
    const v = median(vector);
    const n = median(native);
    console.log(`| ${c.name} | ${w.toFixed(2)} | ${v.toFixed(2)} | ${n.toFixed(2)} | ${(w / n).toFixed(2)}× | ${(v / n).toFixed(2)}× |`);
  }

  // The page: a paste, Ctrl+V as a user does, of about 1 MB and 10 MB.
  const textOf = (units) => {
    let t = '';
    while (t.length < units) t += corpus;
    return t.slice(0, t.lastIndexOf('\n', units) + 1);
  };
  const server = await serve();
  const chromium = await launch();
  try {
    await chromium.browser.defaultBrowserContext().overridePermissions(server.origin,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    for (const [label, big, times] of [['1 MB', textOf(1 << 20), 5], ['10 MB', textOf(5 << 20), 3]]) {
      const runs = [];
      for (let i = 0; i < times; i++) {
        const { page } = await openPage(chromium.browser, server.origin);
        await page.goto(`${server.origin}/index.html`);
        await page.waitForSelector('body[data-ready]', { timeout: 10000 });
        await page.evaluate((t) => navigator.clipboard.writeText(t), big);
        const marks = await page.evaluate(() => {
          const input = document.getElementById('input');
          input.addEventListener('paste', () => { window.pasted = performance.now(); }, true);
          input.addEventListener('input', () => { window.changed = performance.now(); }, true);
          return performance.getEntriesByName('lunora:result').length;
        });
        await page.focus('#input');
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyV');
        await page.keyboard.up('Control');
        // The result of the whole paste: its mark says it converted it all.
        await page.waitForFunction((n, length) => performance.getEntriesByName('lunora:result').slice(n)
          .some((e) => e.detail.converted === length), { timeout: 60000, polling: 10 }, marks, big.length);
        // The frame that shows the result: after the next animation frame.
        runs.push(await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => {
          const result = performance.getEntriesByName('lunora:result').pop().startTime;
          resolve({ paste: window.changed - window.pasted, page: result - window.changed, shown: performance.now() - window.pasted });
        })))));
        const shown = await page.$eval('#output', (e) => e.value.length);
        if (shown === 0) throw new Error(`the ${label} paste shows no result`);
        await page.close();
      }
      const m = (k) => median(runs.map((r) => r[k])).toFixed(0);
      console.log(`\nThe page, a ${label} paste (${big.length} characters), median of ${runs.length}, Chromium headless:`);
      console.log('| Step | ms |\n|---|---|');
      console.log(`| the paste into the text view (paste to input event) | ${m('paste')} |`);
      console.log(`| the page: conversion and result view (input event to result) | ${m('page')} |`);
      console.log(`| paste to the first frame showing the result | ${m('shown')} |`);
    }

    // Keys in a 10 MB text: the browser's own timings of each key (Event
    // Timing: from the key to the frame after it, and the handlers' time).
    const huge = textOf(5 << 20);
    const { page } = await openPage(chromium.browser, server.origin);
    await page.goto(`${server.origin}/index.html`);
    await page.waitForSelector('body[data-ready]', { timeout: 10000 });
    await page.$eval('#input', (e, t) => { e.value = t; e.dispatchEvent(new Event('input')); }, huge);
    await page.waitForFunction((n) => document.getElementById('output').value.length >= n, { timeout: 120000, polling: 100 }, huge.length);
    await page.evaluate(() => {
      window.keyTimes = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          if (e.name === 'keydown') window.keyTimes.push({ duration: e.duration });
        }
      }).observe({ type: 'event', durationThreshold: 16 });
      window.pageWork = [];
      const input = document.getElementById('input');
      input.addEventListener('input', () => { window.changed = performance.now(); }, true);
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.pageWork.push(e.startTime - window.changed);
      }).observe({ type: 'mark' });
      const block = input.children[input.children.length >> 1];
      input.focus();
      getSelection().collapse(block.firstChild, 1);
    });
    const frames = [];
    for (const key of 'абвгдежзік'.split('').map(() => 'KeyZ')) {
      const start = await page.evaluate(() => performance.now());
      await page.keyboard.press(key);
      frames.push(await page.evaluate((t) => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t)))), start));
    }
    const timed = await page.evaluate(() => ({ keys: window.keyTimes, page: window.pageWork }));
    await page.close();
    console.log(`\nThe page, keys in a 10 MB text (${huge.length} characters), median of ${frames.length}:`);
    console.log('| Step | ms |\n|---|---|');
    console.log(`| the page: conversion and result view (input event to result) | ${median(timed.page).toFixed(1)} |`);
    console.log(`| the key to the next frame (as the page sees it) | ${median(frames).toFixed(1)} |`);
    // Event Timing reports a key only from 16 ms (the next frame), in steps of 8 ms.
    const over = timed.keys.filter((k) => k.duration > 16);
    console.log(`| keys Event Timing reports at 16 ms, the next frame (of ${frames.length}) | ${timed.keys.length - over.length} |`);
    console.log(`| keys Event Timing reports over 16 ms (of ${frames.length}) | ${over.length}` +
      `${over.length ? `, median ${median(over.map((k) => k.duration)).toFixed(0)} ms` : ''} |`);
  } finally {
    await chromium.close();
    await server.close();
  }
} finally {
  tmp.remove();
}
