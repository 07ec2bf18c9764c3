// The loader of the default entry (browsers and bundlers): the engine is
// fetched from beside the module.

function baseUrl() {
  return import.meta.url;
}

// Each URL written out whole, as bundlers find assets: lunora-simd.wasm
// where the runtime has WebAssembly SIMD, else the scalar lunora.wasm.
function loadDefault() {
  let url;
  try {
    url = LunoraCore.simd ? new URL('./lunora-simd.wasm', import.meta.url) : new URL('./lunora.wasm', import.meta.url);
  } catch (e) {
    // A bundle without import.meta (an IIFE, a CommonJS file) cannot say
    // where the file is.
    throw new Error('lunora: this bundle cannot locate lunora.wasm; ' +
      "import 'lunora/embedded' instead, or pass init() the file's URL or bytes");
  }
  return loadUrl(url);
}

async function loadUrl(url) {
  return compileResponse(await fetch(url));
}
