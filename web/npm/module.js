// The npm module's own part, after lunora-core.js and one of the loaders
// (load-browser.js, load-node.js, load-embedded.js) in each built entry:
// init, the checks of what callers pass, and the exports.

let engine = null;

// What init() takes: nothing, a URL, the file's bytes, a fetch Response or
// a compiled module. Anything else is a caller's mistake, not a path.
async function compile(source) {
  if (source === undefined) return loadDefault();
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer) return WebAssembly.compile(source);
  // Any view, a DataView too, as its bytes: compile takes typed arrays only.
  if (ArrayBuffer.isView(source)) {
    return WebAssembly.compile(new Uint8Array(source.buffer, source.byteOffset, source.byteLength));
  }
  if (typeof Response !== 'undefined' && source instanceof Response) return compileResponse(source);
  if (typeof source === 'string' || (typeof URL !== 'undefined' && source instanceof URL)) {
    return loadUrl(new URL(source, baseUrl()));
  }
  throw new TypeError('lunora: init() takes nothing, a URL (a string or URL), an ArrayBuffer or view of ' +
    `lunora.wasm's bytes, a Response or a WebAssembly.Module; got ${describe(source)}`);
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'object') return `an object (${Object.prototype.toString.call(value).slice(8, -1)})`;
  return typeof value === 'string' ? JSON.stringify(value) : `${typeof value} ${String(value)}`;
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
  const module = await compile(source);
  if (engine === null || source !== undefined) engine = LunoraCore.connect(module);
}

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
  const name = LunoraCore.conversions[LunoraCore.conversionCode(conversion)];
  LunoraCore.checkOptions(options);
  const rules = rulesFor(name, options);
  if (typeof text === 'string' && text.startsWith(BOM)) {
    const rest = engine.convert(text.slice(1), name, rules);
    return name === 'cyr2tra' || name === 'lat2tra' ? rest : BOM + rest;
  }
  return engine.convert(text, name, rules);
}

export const cyr2lat = (text, options) => convert(text, 'cyr2lat', options);
export const lat2cyr = (text, options) => convert(text, 'lat2cyr', options);
export const cyr2tra = (text, options) => convert(text, 'cyr2tra', options);
export const lat2tra = (text, options) => convert(text, 'lat2tra', options);
export const conversions = Object.freeze([...LunoraCore.conversions]);
