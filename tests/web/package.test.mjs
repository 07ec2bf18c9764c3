// The npm package as packed (npm pack, by the wasm build): installed from
// its tarball into a temporary project, imported and used from Node, and
// its TypeScript declarations checked against a use of it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { tempDir, wasmBuild } from './support.mjs';

const here = dirname(fileURLToPath(import.meta.url));

describe('the packed package', { timeout: 120000 }, () => {
  let project;
  before(() => {
    const tarball = readdirSync(wasmBuild).find((f) => /^lunora-.*\.tgz$/.test(f));
    assert.ok(tarball, `no lunora-*.tgz in ${wasmBuild}: cmake --build --preset wasm`);
    project = tempDir('lunora-package-');
    writeFileSync(join(project.dir, 'package.json'), JSON.stringify({ name: 'uses-lunora', private: true, type: 'module' }));
    // The package has no dependencies: nothing comes from the registry.
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', join(wasmBuild, tarball)],
      { cwd: project.dir, stdio: ['ignore', 'ignore', 'inherit'] });
  });
  after(() => project?.remove());

  // What a user writes, and what it prints.
  const uses = [
    {
      why: 'the README\'s example',
      code: "import { init, convert } from 'lunora';\nawait init();\nconsole.log(convert('беларуская мова', 'cyr2lat'));",
      want: 'biełaruskaja mova',
    },
    {
      why: 'options and the shorthand functions',
      code: "import { init, lat2cyr, cyr2lat } from 'lunora';\nawait init();\n" +
        "console.log(lat2cyr('śnieh', { standard: true, classical: true }), cyr2lat('снег', { standard: true, softness: false }));",
      want: 'сьнег snieh',
    },
    {
      why: 'the package\'s own package.json, as tools read it',
      code: "import { createRequire } from 'node:module';\nconst require = createRequire(import.meta.url);\n" +
        "console.log(require('lunora/package.json').name);",
      want: 'lunora',
    },
    {
      why: 'the wasm file given by its path',
      code: "import { init, convert } from 'lunora';\nimport { readFile } from 'node:fs/promises';\n" +
        "await init(await readFile(new URL('./node_modules/lunora/lunora.wasm', import.meta.url)));\nconsole.log(convert('Я ведаю', 'CYR2TRA'));",
      want: 'Ja viedaju',
    },
  ];
  for (const [i, u] of uses.entries()) {
    test(u.why, () => {
      const file = join(project.dir, `use-${i}.mjs`);
      writeFileSync(file, u.code);
      assert.equal(execFileSync(process.execPath, [file], { cwd: project.dir, encoding: 'utf8' }).trim(), u.want);
    });
  }

  test('the TypeScript declarations accept a use and refuse a wrong one', () => {
    const tsc = join(here, 'node_modules', 'typescript', 'bin', 'tsc');
    assert.ok(existsSync(tsc), 'typescript is missing: npm ci in tests/web');
    // With the DOM's declarations, and without any (a Node project without
    // "dom" in lib, where BufferSource and WebAssembly were unknown names).
    const check = (code, lib = 'es2022,dom') => {
      writeFileSync(join(project.dir, 'use.ts'), code);
      try {
        execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext',
          '--target', 'es2022', '--lib', lib, join(project.dir, 'use.ts')], { cwd: project.dir, encoding: 'utf8' });
        return '';
      } catch (e) {
        return e.stdout;
      }
    };
    const use = "import { init, convert } from 'lunora';\nawait init();\n" +
      "export const s: string = convert('снег', 'cyr2lat', { standard: true, softness: false });\n";
    assert.equal(check(use), '');
    assert.equal(check(use, 'es2022'), '');
    assert.equal(check("import { init } from 'lunora';\nawait init(new URL('file:///lunora.wasm'));\n" +
      "await init(new WebAssembly.Module(new Uint8Array(8)));\nawait init(new Response(''));\nexport {};\n"), '');
    assert.match(check("import { convert } from 'lunora';\nconst n: number = convert('снег', 'cyr2lat');\nexport {};\n"),
      /Type 'string' is not assignable to type 'number'/);
    assert.match(check("import { convert } from 'lunora';\nconvert('снег', 'cyr2lat', { standrad: true });\nexport {};\n"),
      /standrad/);
    // Every documented call, from both entries.
    assert.equal(check("import { init, convert, cyr2lat, lat2cyr, cyr2tra, lat2tra, conversions, type Conversion, type RuleSet } from 'lunora';\n" +
      "import * as embedded from 'lunora/embedded';\nawait init();\nawait embedded.init();\n" +
      "await init('./lunora.wasm');\nawait init(new ArrayBuffer(8));\nawait init(new Uint8Array(8));\n" +
      "const c: Conversion = conversions[0];\nconst r: RuleSet = { standard: true, softness: false, classical: false };\n" +
      "export const all: string[] = [convert('a', c, r), convert('a', 'lat2tra'), cyr2lat('a', r), lat2cyr('a'), cyr2tra('a'), lat2tra('a', {}),\n" +
      "  embedded.convert('a', 'cyr2tra')];\n"), '');
    // Mistakes that compiled while the name was `Conversion | string` and
    // init() took anything WebAssembly.Module's empty interface matched. A
    // plain {} matches it still: init() refuses that at run time.
    const mistakes = [
      { code: "import { convert } from 'lunora';\nconvert('снег', 'cyr2lta');\n", error: /'"cyr2lta"' is not assignable to parameter of type 'Conversion'/ },
      { code: "import { convert } from 'lunora/embedded';\nconvert('снег', 'Cyr2Lat');\n", error: /'"Cyr2Lat"' is not assignable/ },
      { code: "import { init } from 'lunora';\nawait init(12);\n", error: /'12' is not assignable to parameter of type 'WasmSource/ },
      { code: "import { init } from 'lunora';\nawait init(true);\n", error: /'true' is not assignable/ },
      { code: "import { init } from 'lunora';\nawait init(null);\n", error: /'null' is not assignable/ },
      { code: "import { cyr2lat } from 'lunora';\ncyr2lat('снег', { standard: 'no' });\n", error: /Type 'string' is not assignable to type 'boolean | undefined'/ },
    ];
    for (const m of mistakes) assert.match(check(`${m.code}export {};\n`), m.error, m.code);
  });
});
