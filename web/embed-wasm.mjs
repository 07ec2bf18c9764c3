// Writes lunora-wasm.js: lunora.wasm as base64 in a classic script, for the
// page opened from file://, where neither fetch nor a module script may
// read a file beside it.
//   node embed-wasm.mjs lunora.wasm lunora-wasm.js
import { readFileSync, writeFileSync } from 'node:fs';

const [wasm, out] = process.argv.slice(2);
const base64 = readFileSync(wasm).toString('base64');
writeFileSync(out, '// Generated from lunora.wasm by embed-wasm.mjs.\n' +
  `self.LUNORA_WASM_BASE64 = '${base64}';\n`);
