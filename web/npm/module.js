// The npm module's own part, after lunora-core.js in the built lunora.js:
// loading lunora.wasm in Node, browsers and bundlers, and the exports.

let engine = null;

async function compile(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer) return WebAssembly.compile(source);
  // Any view, a DataView too, as its bytes: compile takes typed arrays only.
  if (ArrayBuffer.isView(source)) {
    return WebAssembly.compile(new Uint8Array(source.buffer, source.byteOffset, source.byteLength));
  }
  if (typeof Response !== 'undefined' && source instanceof Response) return compileResponse(source);
  const url = source === undefined ? new URL('./lunora.wasm', import.meta.url) : new URL(source, import.meta.url);
  if (url.protocol === 'file:' && typeof process !== 'undefined' && process.versions && process.versions.node) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(url));
  }
  return compileResponse(await fetch(url));
}

async function compileResponse(response) {
  if (!response.ok) throw new Error(`lunora: cannot load ${response.url}: ${response.status}`);
  // Streaming compilation needs the application/wasm type, which not every
  // server sends.
  if (WebAssembly.compileStreaming && response.headers.get('content-type') === 'application/wasm') {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

/**
 * Loads the engine: lunora.wasm beside this module, or `source` (a URL, the
 * file's bytes, a fetch Response or a compiled WebAssembly.Module).
 */
export async function init(source) {
  if (engine === null || source !== undefined) engine = LunoraCore.connect(await compile(source));
}

const nameOf = (conversion) => (typeof conversion === 'string' ? conversion.toLowerCase() : '');

// As the command line's --no-softness and --classical: asking for either
// asks for the standard rules of the conversions they go with, unless
// `standard` itself says otherwise (as a form's controls may).
function rulesFor(name, options) {
  if (!options || options.standard !== undefined) return options;
  const implied = (options.softness === false && name === 'cyr2lat') ||
    (options.classical && (name === 'lat2cyr' || name === 'lat2tra'));
  return implied ? { ...options, standard: true } : options;
}

// A byte-order mark in front is a file's signature, not its first
// character: what follows converts as a text's start, and the mark is kept
// but in an ASCII transliteration, as the command line does.
const BOM = '\uFEFF';

/** Converts `text` ("cyr2lat", "lat2cyr", "cyr2tra" or "lat2tra"); call init() first. */
export function convert(text, conversion, options) {
  if (engine === null) throw new Error('lunora: call and await init() before convert()');
  const name = nameOf(conversion);
  const rules = rulesFor(name, options);
  if (typeof text === 'string' && text.startsWith(BOM)) {
    const rest = engine.convert(text.slice(1), conversion, rules);
    return name === 'cyr2tra' || name === 'lat2tra' ? rest : BOM + rest;
  }
  return engine.convert(text, conversion, rules);
}

export const cyr2lat = (text, options) => convert(text, 'cyr2lat', options);
export const lat2cyr = (text, options) => convert(text, 'lat2cyr', options);
export const cyr2tra = (text, options) => convert(text, 'cyr2tra', options);
export const lat2tra = (text, options) => convert(text, 'lat2tra', options);
export const conversions = Object.freeze([...LunoraCore.conversions]);
