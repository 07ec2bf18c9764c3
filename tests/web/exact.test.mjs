// The WebAssembly engine, both builds (the scalar rules, and the vector
// kernel on WebAssembly SIMD), against the native command line: every
// conversion and rule set on the benchmark corpus and on generated texts,
// byte for byte.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { generate, loadModule, makeCorpus, nativeConvert, random, ruleSets, tempDir, wasmBuilds } from './support.mjs';

const seed = Number(process.env.LUNORA_SEED) || Date.now() % 1000000;
console.log(`generated texts: LUNORA_SEED=${seed}`);

// Generated texts: name, length, and whether line feeds are left out (one
// piece longer than the glue's pieces).
const generated = [
  { name: 'short', length: 40 },
  { name: 'a few lines', length: 3000 },
  { name: 'many lines', length: 300000 },
  { name: 'one line longer than a piece', length: 100000, noLineFeed: true },
  { name: 'NULs only', text: '\0\0\0' },
  { name: 'empty', text: '' },
  { name: 'NUL at both ends', text: '\0лес\r\nłuh\0' },
];

// Where two byte strings first differ, readably.
function firstDifference(got, want) {
  let i = 0;
  while (i < got.length && i < want.length && got[i] === want[i]) i++;
  const around = (b) => JSON.stringify(b.subarray(Math.max(0, i - 40), i + 40).toString('utf8'));
  return `first difference at byte ${i} of ${got.length} (native: ${want.length}):\n` +
    `  wasm   ${around(got)}\n  native ${around(want)}`;
}

describe('wasm gives the native command line\'s output', { timeout: 300000 }, () => {
  const lunora = {};
  let tmp;
  const inputs = [];  // { name, text, path }

  before(async () => {
    for (const build of Object.keys(wasmBuilds)) lunora[build] = await loadModule(build);
    tmp = tempDir('lunora-exact-');
    const add = (name, text) => {
      const path = join(tmp.dir, `input-${inputs.length}.txt`);
      writeFileSync(path, text, 'utf8');
      inputs.push({ name, text, path });
    };
    const corpus = makeCorpus(tmp.dir);
    add('corpus', corpus);
    // Real lacinka for the conversions that read it: the corpus in both
    // rule sets, by the native command line.
    const cyrillic = inputs[0].path;
    add('corpus in lacinka', nativeConvert(cyrillic, 'cyr2lat', []).toString('utf8'));
    add('corpus in standard lacinka', nativeConvert(cyrillic, 'cyr2lat', ['--standard']).toString('utf8'));
    const rand = random(seed);
    for (const g of generated) {
      let text = g.text ?? generate(rand, g.length);
      if (g.noLineFeed) text = text.replace(/\n/g, ' ');
      add(`generated: ${g.name}`, text);
    }
  });

  after(() => tmp?.remove());

  for (const r of ruleSets) {
    test(`${r.conversion}, ${r.name}`, () => {
      for (const input of inputs) {
        const want = nativeConvert(input.path, r.conversion, r.flags);
        for (const [build, module] of Object.entries(lunora)) {
          const got = Buffer.from(module.convert(input.text, r.conversion, r.options), 'utf8');
          assert.ok(got.equals(want), `${build}, ${input.name}: ${firstDifference(got, want)}`);
        }
      }
    });
  }
});
