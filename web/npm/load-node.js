// The loader of the entry for Node (the "node" export condition): files
// are read from disk, other URLs fetched.
import { readFile } from 'node:fs/promises';

function baseUrl() {
  return import.meta.url;
}

function loadDefault() {
  return loadUrl(new URL(LunoraCore.simd ? './lunora-simd.wasm' : './lunora.wasm', import.meta.url));
}

async function loadUrl(url) {
  if (url.protocol === 'file:') return WebAssembly.compile(await readFile(url));
  return compileResponse(await fetch(url));
}
