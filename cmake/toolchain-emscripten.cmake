# Builds the engine as WebAssembly with Debian's emscripten (packages
# emscripten, node-acorn): cmake --preset wasm.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
