// The module's own contract, beyond what the command line can show: names,
// defaults, texts no UTF-8 file can hold, errors, and memory running out.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, describe, test } from 'node:test';

import { loadModule, wasmBuild } from './support.mjs';

let lunora;
before(async () => { lunora = await loadModule(); });

describe('conversions and options', () => {
  // Each case: a call and the call it must equal.
  const same = [
    { why: 'names in any case', a: ['беларуская мова', 'Cyr2Lat'], b: ['беларуская мова', 'cyr2lat'] },
    { why: 'names in capitals', a: ['Biełaruś', 'LAT2CYR'], b: ['Biełaruś', 'lat2cyr'] },
    { why: 'softness is on by default', a: ['снег', 'cyr2lat', { standard: true }], b: ['снег', 'cyr2lat', { standard: true, softness: true }] },
    { why: 'no options are the basic rules', a: ['снег лёс', 'cyr2lat'], b: ['снег лёс', 'cyr2lat', { standard: false }] },
    { why: 'the shorthand functions', a: ['Я ведаю', 'cyr2tra'], b: null, f: 'cyr2tra' },
  ];
  for (const c of same) {
    test(c.why, () => {
      const want = c.f ? lunora[c.f](c.a[0]) : lunora.convert(...c.b);
      assert.equal(lunora.convert(...c.a), want);
    });
  }

  // Known results, so that the options are seen to reach the engine.
  const known = [
    { why: 'basic Cyr2Lat', args: ['беларуская мова', 'cyr2lat'], want: 'biełaruskaja mova' },
    { why: 'standard with softness', args: ['снег', 'cyr2lat', { standard: true }], want: 'śnieh' },
    { why: 'standard without softness', args: ['снег', 'cyr2lat', { standard: true, softness: false }], want: 'snieh' },
    { why: 'classical Cyrillic', args: ['śnieh', 'lat2cyr', { standard: true, classical: true }], want: 'сьнег' },
    { why: 'a leading byte-order mark is kept', args: ['\uFEFFбел', 'cyr2lat'], want: '\uFEFFbieł' },
    { why: 'NULs kept, runs converted apart', args: ['л\0я', 'cyr2lat'], want: 'ł\0ja' },
    { why: 'an empty text', args: ['', 'lat2tra'], want: '' },
  ];
  for (const c of known) {
    test(c.why, () => assert.equal(lunora.convert(...c.args), c.want));
  }
});

describe('lone surrogates pass through', () => {
  // A character without a rule stands in for each lone surrogate: the
  // results must differ in those units only.
  const stand = '\u2603';
  const cases = [
    { why: 'a high surrogate between letters', text: 'ле\uD800ля' },
    { why: 'a low surrogate at the start', text: '\uDC00беларуская' },
    { why: 'a high surrogate at the end', text: 'мова\uDBFF' },
    { why: 'reversed pair', text: 'а\uDE00\uD83Dб 😀' },
  ];
  for (const c of cases) {
    test(c.why, () => {
      const lone = c.text.match(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g);
      for (const conversion of lunora.conversions) {
        const plain = lunora.convert(c.text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, stand), conversion);
        let k = 0;
        const want = plain.replace(new RegExp(stand, 'g'), () => lone[k++]);
        assert.equal(lunora.convert(c.text, conversion), want, conversion);
      }
    });
  }
});

describe('errors', () => {
  const throwing = [
    { why: 'an unknown conversion', call: () => lunora.convert('a', 'lat2lat'), error: TypeError, message: /unknown conversion "lat2lat"/ },
    { why: 'no conversion', call: () => lunora.convert('a'), error: TypeError, message: /unknown conversion/ },
    { why: 'a text that is not a string', call: () => lunora.convert(42, 'cyr2lat'), error: TypeError, message: /must be a string/ },
  ];
  for (const c of throwing) {
    test(c.why, () => assert.throws(c.call, (e) => e instanceof c.error && c.message.test(e.message)));
  }

  test('convert before init', async () => {
    // A second instance of the module, never initialised.
    const url = pathToFileURL(join(wasmBuild, 'web', 'npm', 'lunora.js'));
    const fresh = await import(`${url}?uninitialised`);
    assert.throws(() => fresh.convert('a', 'cyr2lat'), /call and await init\(\)/);
  });

  test('a result too large for memory is a RangeError, and the engine goes on', { timeout: 120000 }, () => {
    // One line of 2^28 units: Lat2Tra needs room for four times as many,
    // twice over, past wasm32's 4 GiB.
    const huge = 'ł'.repeat(1 << 28);
    assert.throws(() => lunora.convert(huge, 'lat2tra'),
      (e) => e instanceof RangeError && /not enough memory to convert a text of 268435456 characters/.test(e.message));
    assert.equal(lunora.convert('беларуская мова', 'cyr2lat'), 'biełaruskaja mova');
  });
});
