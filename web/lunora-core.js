// The JavaScript face of the engine compiled to WebAssembly (lunora.wasm):
// JavaScript strings in and out, UTF-16 all the way. Shared by the page (as
// a classic script, so that it runs from file://) and the npm module.
const LunoraCore = (() => {
  'use strict';

  // The engine's Conversion values.
  const CONVERSIONS = { cyr2lat: 0, lat2cyr: 1, cyr2tra: 2, lat2tra: 3 };

  // Rule-set bits of lunora_convert.
  const STANDARD = 1;
  const SOFTNESS = 2;
  const CLASSICAL = 4;

  // fromCharCode takes its units as arguments: a bounded number at a time.
  const CHUNK = 8192;

  function conversionCode(conversion) {
    // Own names only: 'constructor' is no conversion.
    const name = typeof conversion === 'string' ? conversion.toLowerCase() : '';
    const code = Object.prototype.hasOwnProperty.call(CONVERSIONS, name) ? CONVERSIONS[name] : undefined;
    if (code === undefined) {
      throw new TypeError(`lunora: unknown conversion ${JSON.stringify(conversion)}; ` +
        `expected one of ${Object.keys(CONVERSIONS).join(', ')}`);
    }
    return code;
  }

  const OPTIONS = ['standard', 'softness', 'classical'];

  // Options are true, false or absent: a string such as 'no' would read as
  // true, a 0 as false but not as `false`. A name not known is a misspelling.
  function checkOptions(options) {
    if (options === undefined) return;
    if (options === null || typeof options !== 'object') {
      throw new TypeError(`lunora: the options must be an object; got ${options === null ? 'null' : typeof options}`);
    }
    for (const key of Object.keys(options)) {
      if (!OPTIONS.includes(key)) {
        throw new TypeError(`lunora: unknown option ${JSON.stringify(key)}; expected ${OPTIONS.join(', ')}`);
      }
      const value = options[key];
      if (value !== undefined && typeof value !== 'boolean') {
        throw new TypeError(`lunora: option ${JSON.stringify(key)} must be true, false or absent; got ${
          typeof value === 'string' ? JSON.stringify(value) : String(value)}`);
      }
    }
  }

  function ruleBits(options) {
    const o = options || {};
    return (o.standard ? STANDARD : 0) | (o.softness === false ? 0 : SOFTNESS) | (o.classical ? CLASSICAL : 0);
  }

  function tooLarge(length) {
    return new RangeError(`lunora: not enough memory to convert a text of ${length} characters`);
  }

  // The module imports two functions: neither is needed by a library that
  // never exits and reads memory views afresh after every call. An exit
  // (the C library's abort) leaves the instance as a trap does.
  const imports = {
    env: { emscripten_notify_memory_growth() {} },
    wasi_snapshot_preview1: {
      proc_exit(code) { throw new WebAssembly.RuntimeError(`lunora: the engine stopped (${code})`); },
    },
  };

  function instantiate(module) {
    const instance = new WebAssembly.Instance(module, imports);
    instance.exports._initialize();
    return instance.exports;
  }

  // A TextDecoder is many times faster than fromCharCode but cannot give
  // back a lone surrogate; `fatal` makes it say so instead of replacing it.
  let decoder = null;
  try {
    decoder = new TextDecoder('utf-16le', { fatal: true, ignoreBOM: true });
  } catch (e) { /* an engine without UTF-16 decoding: units one by one */ }

  // Node's Buffer copies UTF-16 units verbatim, lone surrogates too, many
  // times faster than a loop over charCodeAt.
  const NodeBuffer = typeof Buffer === 'function' && typeof Buffer.from === 'function' &&
    typeof process !== 'undefined' && process.versions && process.versions.node ? Buffer : null;

  function writeString(text, memory, at) {
    const n = text.length;
    if (NodeBuffer !== null) {
      NodeBuffer.from(memory.buffer, at, 2 * n).write(text, 0, 'utf16le');
      return;
    }
    const into = new Uint16Array(memory.buffer, at, n);
    for (let i = 0; i < n; i++) into[i] = text.charCodeAt(i);
  }

  function readString(memory, at, m) {
    if (NodeBuffer !== null) return NodeBuffer.from(memory.buffer, at, 2 * m).toString('utf16le');
    const units = new Uint16Array(memory.buffer, at, m);
    if (decoder !== null) {
      try {
        return decoder.decode(units);
      } catch (e) {
        if (!(e instanceof TypeError)) throw e;
      }
    }
    const parts = [];
    for (let i = 0; i < units.length; i += CHUNK) {
      parts.push(String.fromCharCode.apply(null, units.subarray(i, i + CHUNK)));
    }
    return parts.join('');
  }

  // Whether the runtime has WebAssembly SIMD, for lunora-simd.wasm: a
  // module of one function with a 128-bit constant validates only there.
  const simd = (() => {
    try {
      return WebAssembly.validate(new Uint8Array([
        0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20, 0,
        253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]));
    } catch (e) {
      return false;
    }
  })();

  // An engine over a compiled WebAssembly.Module of lunora.wasm.
  function connect(module) {
    let wasm = instantiate(module);

    function convert(text, conversion, options) {
      if (typeof text !== 'string') throw new TypeError('lunora: the text must be a string');
      const code = conversionCode(conversion);
      checkOptions(options);
      const rules = ruleBits(options);
      const n = text.length;
      let result;
      try {
        // Addresses are unsigned: memory may grow past 2 GiB.
        const at = wasm.lunora_input(n) >>> 0;
        if (at === 0) throw tooLarge(n);
        writeString(text, wasm.memory, at);
        const m = wasm.lunora_convert(code, rules, n);
        if (m < 0) throw tooLarge(n);
        result = readString(wasm.memory, wasm.lunora_output() >>> 0, m);
      } catch (e) {
        // A trap leaves the instance's heap undefined: start a fresh one.
        if (e instanceof WebAssembly.RuntimeError) {
          wasm = instantiate(module);
          throw tooLarge(n);
        }
        // Node says a string is too long with an Error of its own code.
        if ((e instanceof RangeError || (e && e.code === 'ERR_STRING_TOO_LONG')) && !e.message.startsWith('lunora:')) {
          throw new RangeError(`lunora: the converted text of ${n} characters is too long for a string`);
        }
        throw e;
      } finally {
        // Past a few megabytes, give the buffers back for the next text.
        if (n > (1 << 22)) wasm.lunora_release();
      }
      return result;
    }

    // Where `text` may be cut after `from` (the engine's PieceEnd, about
    // `target` units on): a window of the text is enough unless no line
    // feed falls in it.
    function pieceEnd(text, from, target) {
      const rest = text.length - from;
      if (rest <= target) return text.length;
      for (let n = Math.min(rest, target + (1 << 12)); ; n = rest) {
        const at = wasm.lunora_input(n) >>> 0;
        if (at === 0) throw tooLarge(n);
        writeString(text.slice(from, from + n), wasm.memory, at);
        const end = wasm.lunora_piece_end(n, target);
        if (end < n || n === rest) return from + end;
      }
    }

    return { convert, pieceEnd };
  }

  // Where a text may be cut into pieces that convert independently (the
  // engine's PieceEnd): right after the last line feed within the first
  // `target` units, else right after the first one beyond, else the end.
  function pieceEnd(text, from, target) {
    if (text.length - from <= target) return text.length;
    let lf = text.lastIndexOf('\n', from + target - 1);
    if (lf < from) lf = text.indexOf('\n', from + target);
    return lf < 0 ? text.length : lf + 1;
  }

  return { connect, conversionCode, checkOptions, pieceEnd, simd, conversions: Object.keys(CONVERSIONS) };
})();
