// The packed package as its users build with it: a small app bundled by
// esbuild, Vite, webpack and Rollup (each as the README says), and a plain
// page importing the module as it is, each run in headless Chromium; and in
// Node, by import and by require.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launch, openPage, serve } from './browser.mjs';
import { wasmBuild } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const bin = (name) => join(here, 'node_modules', '.bin', name);

// The app: converts once loaded and shows the result, or the error.
const app = (entry) => `import { init, convert } from '${entry}';
init().then(() => {
  document.body.dataset.result = convert('Беларуская мова', 'cyr2lat') + ' ' +
    convert('śnieh', 'LAT2CYR', { standard: true, classical: true });
}, (e) => { document.body.dataset.result = 'error: ' + e.message; });
`;
const want = 'Biełaruskaja mova сьнег';
const html = (script, type = 'module') => `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>app</title><link rel="icon" href="data:,"></head>` +
  `<body><script type="${type}" src="${script}"></script></body></html>\n`;

// Each bundler: the files of its app, the command that builds it, and the
// folder to serve.
const builds = [
  {
    why: 'esbuild, an ES module, with lunora/embedded',
    files: { 'src/app.js': app('lunora/embedded'), 'dist/index.html': html('app.js') },
    run: () => [bin('esbuild'), ['src/app.js', '--bundle', '--format=esm', '--outdir=dist']],
  },
  {
    // An IIFE has no import.meta: the wasm cannot be found beside it.
    why: 'esbuild, its default IIFE, with lunora/embedded',
    files: { 'src/app.js': app('lunora/embedded'), 'dist/index.html': html('app.js', 'text/javascript') },
    run: () => [bin('esbuild'), ['src/app.js', '--bundle', '--outdir=dist']],
  },
  {
    why: 'Vite, its default configuration',
    files: { 'src/app.js': app('lunora'), 'index.html': html('/src/app.js') },
    run: () => [bin('vite'), ['build', '--logLevel', 'warn']],
  },
  {
    why: 'webpack 5, its default configuration',
    files: { 'src/index.js': app('lunora'), 'dist/index.html': html('main.js', 'text/javascript') },
    run: () => [bin('webpack'), ['--mode', 'production']],
  },
  {
    // Rollup resolves no package without the plugin, and copies no asset.
    why: 'Rollup with @rollup/plugin-node-resolve, with lunora/embedded',
    files: {
      'src/app.js': app('lunora/embedded'),
      'rollup.config.mjs': "import { nodeResolve } from '@rollup/plugin-node-resolve';\n" +
        "export default { input: 'src/app.js', output: { dir: 'dist', format: 'es' }, plugins: [nodeResolve()] };\n",
      'dist/index.html': html('app.js'),
    },
    run: () => [bin('rollup'), ['-c', '--silent']],
  },
];

describe('the package with bundlers, in a browser and in Node', { timeout: 300000 }, () => {
  let work;  // inside tests/web, so that a config file finds the tools
  let modules;
  let chromium;
  before(async () => {
    const tarball = readdirSync(wasmBuild).find((f) => /^lunora-.*\.tgz$/.test(f));
    assert.ok(tarball, `no lunora-*.tgz in ${wasmBuild}: cmake --build --preset wasm`);
    work = mkdtempSync(join(here, 'apps-'));
    // One installation from the tarball, copied into each app.
    const base = join(work, 'base');
    mkdirSync(base);
    writeFileSync(join(base, 'package.json'), JSON.stringify({ name: 'app', private: true, type: 'module' }));
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', join(wasmBuild, tarball)],
      { cwd: base, stdio: ['ignore', 'ignore', 'inherit'] });
    modules = join(base, 'node_modules');
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  function project(name, files) {
    const dir = join(work, name);
    cpSync(join(work, 'base'), dir, { recursive: true });
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(dir, path)), { recursive: true });
      writeFileSync(join(dir, path), text);
    }
    return dir;
  }

  // Opens `path` with `dir` served at the root, as an app is deployed.
  async function resultOf(dir, path = '/index.html') {
    const server = await serve(dir);
    const { page, errors, refused } = await openPage(chromium.browser, server.origin);
    try {
      await page.goto(server.origin + path);
      await page.waitForSelector('body[data-result]', { timeout: 20000 });
      return { result: await page.$eval('body', (b) => b.dataset.result), errors, refused, served: server.served };
    } finally {
      await page.close();
      await server.close();
    }
  }

  for (const [i, b] of builds.entries()) {
    test(b.why, async () => {
      const dir = project(`build-${i}`, b.files);
      const [command, args] = b.run();
      execFileSync(command, args, { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
      const out = join(dir, 'dist');
      // The Node loader stays out of every browser bundle.
      for (const f of readdirSync(out, { recursive: true }).filter((f) => f.endsWith('.js'))) {
        assert.doesNotMatch(readFileSync(join(out, f), 'utf8'), /node:fs/, f);
      }
      const got = await resultOf(out);
      assert.equal(got.result, want);
      assert.deepEqual(got.errors, []);
      assert.deepEqual(got.refused, []);
    });
  }

  test('a plain page importing the module, no bundler', async () => {
    const dir = project('plain', {
      'index.html': '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>app</title><link rel="icon" href="data:,"></head><body>' +
        `<script type="module">${app('./node_modules/lunora/lunora.js')}</script></body></html>\n`,
    });
    const got = await resultOf(dir);
    assert.equal(got.result, want);
    // Chromium has WebAssembly SIMD: the vector kernel's build, not the scalar one.
    assert.ok(got.served.includes('/node_modules/lunora/lunora-simd.wasm'), 'lunora-simd.wasm fetched beside the module');
    assert.ok(!got.served.includes('/node_modules/lunora/lunora.wasm'), 'the scalar lunora.wasm fetched too');
  });

  test('the default entry in a bundle without import.meta says what to do', async () => {
    const dir = project('iife-default', { 'src/app.js': app('lunora'), 'dist/index.html': html('app.js', 'text/javascript') });
    execFileSync(bin('esbuild'), ['src/app.js', '--bundle', '--outdir=dist', '--log-level=error'], { cwd: dir });
    const got = await resultOf(join(dir, 'dist'));
    assert.match(got.result, /^error: lunora: this bundle cannot locate lunora.wasm; import 'lunora\/embedded'/);
  });

  // In Node the "node" condition picks the loader that reads the file.
  const nodeUses = [
    { why: 'import', file: 'use.mjs', code: "import { init, convert } from 'lunora';\nawait init();\nconsole.log(convert('Я ведаю', 'cyr2tra'));\n" },
    { why: 'require', file: 'use.cjs', code: "const { init, convert } = require('lunora');\ninit().then(() => console.log(convert('Я ведаю', 'cyr2tra')));\n" },
    { why: 'lunora/embedded', file: 'embedded.mjs', code: "import { init, convert } from 'lunora/embedded';\nawait init();\nconsole.log(convert('Я ведаю', 'cyr2tra'));\n" },
  ];
  for (const u of nodeUses) {
    test(`Node, by ${u.why}`, () => {
      const dir = join(work, 'base');
      writeFileSync(join(dir, u.file), u.code);
      const out = execFileSync(process.execPath, [u.file], { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
      assert.equal(out.trim(), 'Ja viedaju');
    });
  }

  test('the package names its licence and ships it', () => {
    const pkg = JSON.parse(readFileSync(join(modules, 'lunora', 'package.json'), 'utf8'));
    assert.equal(pkg.license, 'MIT');
    assert.match(readFileSync(join(modules, 'lunora', 'LICENSE'), 'utf8'), /^MIT License/);
    // The Node version it states is one where require of an ES module works.
    assert.match(pkg.engines.node, /20\.19/);
  });
});
