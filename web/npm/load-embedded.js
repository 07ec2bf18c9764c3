// The loader of lunora/embedded: lunora.wasm and lunora-simd.wasm inside
// the module as base64 (LUNORA_WASM_BASE64 and LUNORA_WASM_SIMD_BASE64,
// written before this by embed-wasm.mjs), for tools that cannot copy a file
// beside a bundle. A URL given to init() is fetched.

function baseUrl() {
  return typeof location !== 'undefined' ? location.href : undefined;
}

function loadDefault() {
  const text = atob(LunoraCore.simd ? LUNORA_WASM_SIMD_BASE64 : LUNORA_WASM_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return WebAssembly.compile(bytes);
}

async function loadUrl(url) {
  return compileResponse(await fetch(url));
}
