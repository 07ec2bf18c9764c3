// Writes lunora-wasm.js: lunora.wasm and lunora-simd.wasm as base64 in a
// classic script, for the page opened from file://, where neither fetch nor
// a module script may read a file beside it; with --const, as constants of
// the module they are made part of (the npm package's lunora/embedded).
//   node embed-wasm.mjs [--const] lunora.wasm lunora-simd.wasm lunora-wasm.js
import { readFileSync, writeFileSync } from 'node:fs';

const args = process.argv.slice(2);
const asConst = args[0] === '--const';
const [scalar, simd, out] = asConst ? args.slice(1) : args;
const define = (name, file) => `${asConst ? 'const ' : 'self.'}${name} = '${readFileSync(file).toString('base64')}';\n`;
writeFileSync(out, '// Generated from lunora.wasm and lunora-simd.wasm by embed-wasm.mjs.\n' +
  define('LUNORA_WASM_BASE64', scalar) + define('LUNORA_WASM_SIMD_BASE64', simd));
