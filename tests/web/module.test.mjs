// The module's own contract, beyond what the command line can show: names,
// defaults, texts no UTF-8 file can hold, errors, and memory running out.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { before, describe, test } from 'node:test';

import { loadModule, wasmBuild } from './support.mjs';

let lunora;
before(async () => { lunora = await loadModule(); });

// A WebAssembly module with lunora.wasm's exports: memory of 2 GiB and one
// page, and buffers at 2 GiB (0x80000000) whose conversion changes nothing.
function identityAt2GiB() {
  const leb = (n) => { const out = []; do { let b = n & 0x7f; n >>>= 7; if (n) b |= 0x80; out.push(b); } while (n); return out; };
  const vec = (items) => [...leb(items.length), ...items.flat()];
  const section = (id, bytes) => [id, ...leb(bytes.length), ...bytes];
  const name = (s) => [...leb(s.length), ...Buffer.from(s)];
  const i32 = 0x7f;
  const at2GiB = [0x41, 0x80, 0x80, 0x80, 0x80, 0x78];  // i32.const -2^31
  const body = (code) => [...leb(code.length + 2), 0, ...code, 0x0b];
  return new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, vec([[0x60, 0, 0], [0x60, 1, i32, 1, i32], [0x60, 3, i32, i32, i32, 1, i32], [0x60, 0, 1, i32]])),
    ...section(3, vec([[0], [1], [2], [3], [0]])),
    ...section(5, vec([[0x00, ...leb(32769)]])),
    ...section(7, vec([
      [...name('memory'), 2, 0], [...name('_initialize'), 0, 0], [...name('lunora_input'), 0, 1],
      [...name('lunora_convert'), 0, 2], [...name('lunora_output'), 0, 3], [...name('lunora_release'), 0, 4],
    ])),
    ...section(10, vec([body([]), body(at2GiB), body([0x20, 2]), body(at2GiB), body([])])),
  ]);
}

describe('conversions and options', () => {
  // Each case: a call and the call it must equal.
  const same = [
    { why: 'names in any case', a: ['беларуская мова', 'Cyr2Lat'], b: ['беларуская мова', 'cyr2lat'] },
    { why: 'names in capitals', a: ['Biełaruś', 'LAT2CYR'], b: ['Biełaruś', 'lat2cyr'] },
    { why: 'softness is on by default', a: ['снег', 'cyr2lat', { standard: true }], b: ['снег', 'cyr2lat', { standard: true, softness: true }] },
    { why: 'no options are the basic rules', a: ['снег лёс', 'cyr2lat'], b: ['снег лёс', 'cyr2lat', { standard: false }] },
    { why: 'an option of another conversion changes nothing', a: ['Я люблю', 'cyr2lat', { classical: true }], b: ['Я люблю', 'cyr2lat'] },
    // A form's controls may say standard: false with softness unticked.
    { why: 'standard: false is kept', a: ['Я люблю', 'cyr2lat', { standard: false, softness: false }], b: ['Я люблю', 'cyr2lat'] },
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
    // It was read as a character, so the word after it did not start the text (Iana).
    { why: 'and the text after it starts as a text', args: ['\uFEFFЯна', 'cyr2lat'], want: '\uFEFFJana' },
    { why: 'but an ASCII transliteration has none', args: ['\uFEFFЯна', 'cyr2tra'], want: 'Jana' },
    // As the command line's --no-softness and --classical; they were ignored without standard.
    { why: 'softness off asks for the standard rules', args: ['Я люблю', 'cyr2lat', { softness: false }], want: 'Ja lublu' },
    { why: 'classical asks for them too', args: ['siamja', 'lat2cyr', { classical: true }], want: 'сям\'я' },
    { why: 'and in Lat2Tra', args: ['siamja', 'lat2tra', { classical: true }], want: 'siam\'ia' },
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
    // Names are looked up as own properties, not through the prototype.
    { why: 'a name of every object', call: () => lunora.convert('a', 'constructor'), error: TypeError, message: /unknown conversion "constructor"/ },
    { why: 'the prototype\'s name', call: () => lunora.convert('a', '__proto__'), error: TypeError, message: /unknown conversion/ },
    { why: 'a text that is not a string', call: () => lunora.convert(42, 'cyr2lat'), error: TypeError, message: /must be a string/ },
    // 'no' read as true turned the standard rules on; 0 left softness on.
    { why: 'an option given as a string', call: () => lunora.convert('снег', 'cyr2lat', { standard: 'no' }), error: TypeError, message: /option "standard" must be true, false or absent; got "no"/ },
    { why: 'an option given as a number', call: () => lunora.convert('снег', 'cyr2lat', { standard: true, softness: 0 }), error: TypeError, message: /option "softness" .* got 0/ },
    { why: 'an option as null', call: () => lunora.cyr2lat('снег', { classical: null }), error: TypeError, message: /option "classical"/ },
    { why: 'a misspelt option', call: () => lunora.lat2cyr('śnieh', { standrad: true }), error: TypeError, message: /unknown option "standrad"/ },
    { why: 'options that are not an object', call: () => lunora.convert('снег', 'cyr2lat', true), error: TypeError, message: /options must be an object; got boolean/ },
    { why: 'options as null', call: () => lunora.convert('снег', 'cyr2lat', null), error: TypeError, message: /options must be an object; got null/ },
  ];
  for (const c of throwing) {
    test(c.why, () => assert.throws(c.call, (e) => e instanceof c.error && c.message.test(e.message)));
  }

  // init(null) looked for a file named "null"; init({}) for "[object Object]".
  const badSources = [
    { why: 'null', source: null, got: /got null/ },
    { why: 'a number', source: 12, got: /got number 12/ },
    { why: 'a plain object', source: {}, got: /got an object \(Object\)/ },
    { why: 'a boolean', source: false, got: /got boolean false/ },
    { why: 'an array of bytes', source: [0, 97, 115, 109], got: /got an object \(Array\)/ },
  ];
  for (const c of badSources) {
    test(`init() refuses ${c.why}`, async () => {
      await assert.rejects(lunora.init(c.source), (e) => e instanceof TypeError && /init\(\) takes/.test(e.message) && c.got.test(e.message));
      // The engine loaded before is kept.
      assert.equal(lunora.convert('мова', 'cyr2lat'), 'mova');
    });
  }

  test('the names of the conversions cannot be changed', () => {
    assert.ok(Object.isFrozen(lunora.conversions));
    assert.deepEqual([...lunora.conversions], ['cyr2lat', 'lat2cyr', 'cyr2tra', 'lat2tra']);
  });

  test('convert before init', async () => {
    // A second instance of the module, never initialised.
    const url = pathToFileURL(join(wasmBuild, 'web', 'npm', 'lunora-node.js'));
    const fresh = await import(`${url}?uninitialised`);
    assert.throws(() => fresh.convert('a', 'cyr2lat'), /call and await init\(\)/);
  });

  test('buffers above 2 GiB of memory are addressed as such', async () => {
    // A stand-in engine whose buffers lie at 2 GiB: it gives its input back.
    // Read as signed, that address was negative, and the call threw.
    const fresh = await import(`${pathToFileURL(join(wasmBuild, 'web', 'npm', 'lunora-node.js'))}?above2GiB`);
    // Its bytes as a DataView, which init takes as it takes any view.
    await fresh.init(new DataView(identityAt2GiB().buffer));
    assert.equal(fresh.convert('беларуская мова', 'cyr2lat'), 'беларуская мова');
  });

  test('a result longer than a string may be is a RangeError too', { timeout: 120000 }, () => {
    // 280M units become 560M, past V8's longest string; Node said so with
    // an Error of its own (ERR_STRING_TOO_LONG).
    const long = ('щ'.repeat(999) + '\n').repeat(280000);
    assert.throws(() => lunora.convert(long, 'cyr2lat'),
      (e) => e instanceof RangeError && /converted text of 280000000 characters is too long for a string/.test(e.message));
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
