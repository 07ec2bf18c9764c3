// Writes lunora-wasm.js: lunora.wasm as base64 in a classic script, for the
// page opened from file://, where neither fetch nor a module script may
// read a file beside it; with --const, as a constant of the module it is
// made part of (the npm package's lunora/embedded).
//   node embed-wasm.mjs [--const] lunora.wasm lunora-wasm.js
import { readFileSync, writeFileSync } from 'node:fs';

const args = process.argv.slice(2);
const asConst = args[0] === '--const';
const [wasm, out] = asConst ? args.slice(1) : args;
const base64 = readFileSync(wasm).toString('base64');
writeFileSync(out, '// Generated from lunora.wasm by embed-wasm.mjs.\n' +
  `${asConst ? 'const ' : 'self.'}LUNORA_WASM_BASE64 = '${base64}';\n`);
