// Types of the lunora module: Belarusian text between Cyrillic, lacinka and
// an ASCII transliteration.

/** The four conversions. At run time a name in other case ('Cyr2Lat') is taken too. */
export type Conversion = 'cyr2lat' | 'lat2cyr' | 'cyr2tra' | 'lat2tra';

/** Which rules a conversion follows. */
export interface RuleSet {
  /** Standard lacinka instead of Lunora's basic rules (Cyr2Lat, Lat2Cyr, Lat2Tra). Default false. */
  standard?: boolean;
  /** Standard Cyr2Lat marks transit softness: снег → śnieh. Default true; false implies `standard` for Cyr2Lat unless it is given. */
  softness?: boolean;
  /** Standard Lat2Cyr writes classical Cyrillic: śnieh → сьнег. Default false; true implies `standard` for Lat2Cyr and Lat2Tra unless it is given. */
  classical?: boolean;
}

// URL, Response and WebAssembly.Module where the project's libraries declare
// them (the DOM's, or Node's); a project without them still compiles.
type Declared<T> = T extends { prototype: infer P } ? P : never;
type WebUrl = typeof globalThis extends { URL: infer C } ? Declared<C> : never;
type FetchResponse = typeof globalThis extends { Response: infer C } ? Declared<C> : never;
// WebAssembly.Module is declared as an empty interface, which a number
// would match: an object, then. (A plain {} still matches; init() refuses
// it at run time.)
type WasmModule = typeof globalThis extends { WebAssembly: { Module: infer C } } ? Declared<C> & object : never;

/** What init() takes: lunora.wasm's URL (relative to the module's), its bytes, a fetch Response or a compiled module. */
export type WasmSource = string | WebUrl | ArrayBuffer | ArrayBufferView | FetchResponse | WasmModule;

/**
 * Loads the engine: by default lunora-simd.wasm where the runtime has
 * WebAssembly SIMD, else lunora.wasm, beside the module (lunora/embedded:
 * the copies inside it); else `source`. Rejects with a TypeError for anything
 * else (null, a number, a plain object).
 */
export function init(source?: WasmSource): Promise<void>;

/**
 * Converts `text` (UTF-16, any length memory allows). A NUL is kept and each
 * run between NULs converts on its own; a byte-order mark in front is kept
 * (but in the ASCII transliterations), and what follows converts as a
 * text's start. Throws RangeError when memory
 * or a string cannot hold the result, TypeError on an unknown conversion,
 * Error before init(). An option that is not true, false or
 * absent, or one of another name, is a TypeError naming it.
 */
export function convert(text: string, conversion: Conversion, options?: RuleSet): string;

export function cyr2lat(text: string, options?: RuleSet): string;
export function lat2cyr(text: string, options?: RuleSet): string;
export function cyr2tra(text: string, options?: RuleSet): string;
export function lat2tra(text: string, options?: RuleSet): string;

/** The conversions' names. */
export const conversions: readonly Conversion[];
