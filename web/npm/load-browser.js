// The loader of the default entry (browsers and bundlers): lunora.wasm is
// fetched from beside the module, written as bundlers find assets.

function baseUrl() {
  return import.meta.url;
}

function loadDefault() {
  let url;
  try {
    url = new URL('./lunora.wasm', import.meta.url);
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
