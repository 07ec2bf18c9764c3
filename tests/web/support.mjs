// What the web tests share: where the builds are, the native command line,
// the built module, seeded generated texts and temporary folders.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const wasmBuild = process.env.LUNORA_WASM_BUILD || join(root, 'build', 'wasm');
export const site = join(root, 'web');

// The native command line: LUNORA_NATIVE, else ./lunora, which builds the
// cli preset when it is missing or stale.
export const native = process.env.LUNORA_NATIVE || join(root, 'lunora');

// Converts the file at `path` with the native command line; its UTF-8 bytes.
export function nativeConvert(path, conversion, flags) {
  const r = spawnSync(native, [conversion, ...flags, path], { maxBuffer: 1 << 30 });
  if (r.status !== 0) {
    throw new Error(`${native} ${conversion} ${flags.join(' ')}: status ${r.status}: ${r.stderr}`);
  }
  return r.stdout;
}

// The npm module as the wasm build wrote it, over the engine it picks, or
// over `build` ('scalar': lunora.wasm, 'simd': lunora-simd.wasm), each a
// module instance of its own.
export const wasmBuilds = { scalar: 'lunora.wasm', simd: 'lunora-simd.wasm' };
export async function loadModule(build) {
  const dir = join(wasmBuild, 'web', 'npm');
  const file = join(dir, 'lunora-node.js');
  if (!existsSync(file)) throw new Error(`${file} is missing: cmake --preset wasm && cmake --build --preset wasm`);
  const lunora = await import(`${pathToFileURL(file)}${build ? `?${build}` : ''}`);
  await lunora.init(build ? readFileSync(join(dir, wasmBuilds[build])) : undefined);
  return lunora;
}

// Every conversion with every rule set it has: the module's options and the
// command line's flags for the same rules.
export const ruleSets = [
  { conversion: 'cyr2lat', name: 'basic', options: {}, flags: [] },
  { conversion: 'cyr2lat', name: 'standard', options: { standard: true }, flags: ['--standard'] },
  { conversion: 'cyr2lat', name: 'standard, no softness', options: { standard: true, softness: false }, flags: ['--standard', '--no-softness'] },
  { conversion: 'lat2cyr', name: 'basic', options: {}, flags: [] },
  { conversion: 'lat2cyr', name: 'standard', options: { standard: true }, flags: ['--standard'] },
  { conversion: 'lat2cyr', name: 'standard, classical', options: { standard: true, classical: true }, flags: ['--standard', '--classical'] },
  { conversion: 'cyr2tra', name: 'basic', options: {}, flags: [] },
  { conversion: 'lat2tra', name: 'basic', options: {}, flags: [] },
  { conversion: 'lat2tra', name: 'standard', options: { standard: true }, flags: ['--standard'] },
  { conversion: 'lat2tra', name: 'standard, classical', options: { standard: true, classical: true }, flags: ['--standard', '--classical'] },
];

// The benchmark corpus (bench/make-corpus): Belarusian text from the
// machine's message catalogues.
export function makeCorpus(dir) {
  const file = join(dir, 'corpus.txt');
  execFileSync(join(root, 'bench', 'make-corpus'), [file], { stdio: ['ignore', 'ignore', 'inherit'] });
  return readFileSync(file, 'utf8');
}

// A small seeded generator (mulberry32), so that a failure reproduces.
export function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// What generated texts are made of: both alphabets in both cases, the
// letters the rules look around (л, е ё ю я, ь, ў, apostrophes), line ends
// of both kinds, NULs, surrogate pairs and other characters without a rule.
const pieces = [
  ...'абвгдеёжзійклмнопрстуўфхцчшыьэюяАБВГДЕЁЖЗІЙКЛМНОПРСТУЎФХЦЧШЫЬЭЮЯ',
  ...'abcćčdefghijklłmnńoprsśštuŭvyzźžABCĆČDEFGHIJKLŁMNŃOPRSŚŠTUŬVYZŹŽ',
  'ль', 'ле', 'лё', 'лю', 'ля', 'lia', 'lie', 'lio', 'liu', 'ch', 'Ch', 'CH', 'дз', 'дж', 'sia', 'sie',
  ' ', ' ', ' ', ' ', "'", '’', 'ʼ', '-', '.', ',', '!', '?', '«', '»', '1', '\t',
  '\n', '\r\n', '\r', '\0', '😀', '𝐀', '\u{10FFFF}', '\u00A0', '\uFEFF', '\u0301', 'ж\u0301', 'é', 'ü', '中',
];

// A text of about `length` units from `rand`.
export function generate(rand, length) {
  let s = '';
  while (s.length < length) s += pieces[Math.floor(rand() * pieces.length)];
  return s;
}

// A temporary folder, removed by the returned function.
export function tempDir(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}
