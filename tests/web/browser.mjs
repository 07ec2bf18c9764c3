// The browser tests' harness: a static server over web/ that records every
// request, and Debian's Chromium driven by puppeteer-core with a profile of
// its own, every request outside the page's own files refused and recorded.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

import { site, tempDir } from './support.mjs';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png', '.txt': 'text/plain; charset=utf-8',
};

// Serves `dir` on 127.0.0.1; `served` lists the paths asked for.
export async function serve(dir = site) {
  const served = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    served.push(path);
    const file = normalize(join(dir, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(dir + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
    createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, served, close: () => new Promise((resolve) => {
    server.close(resolve);
    // A browser's kept-alive connections would hold close() open.
    server.closeAllConnections();
  }) };
}

// Chromium: LUNORA_CHROMIUM, else the first of these on PATH.
export function chromiumPath() {
  if (process.env.LUNORA_CHROMIUM) return process.env.LUNORA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) { /* not this one */ }
  }
  throw new Error('no Chromium on PATH (apt-get install chromium, or set LUNORA_CHROMIUM)');
}

export async function launch() {
  const profile = tempDir('lunora-chromium-');
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-default-apps', '--disable-extensions', '--password-store=basic', '--use-mock-keychain',
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: chromiumPath(), headless: true, userDataDir: profile.dir, args, protocolTimeout: 60000,
    });
  } catch (e) {
    profile.remove();
    throw e;
  }
  return {
    browser,
    profile: profile.dir,
    async close() {
      await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
      profile.remove();
    },
  };
}

// A page that refuses every request outside `allowed` (a URL's prefix) and
// records them, with its console errors and uncaught exceptions. `hold(url)`
// may return a promise that the request waits for.
export async function openPage(browser, allowed, { languages, hold } = {}) {
  const page = await browser.newPage();
  const refused = [];
  const errors = [];
  const requests = [];
  await page.setRequestInterception(true);
  page.on('request', async (request) => {
    const url = request.url();
    requests.push(url);
    if (url.startsWith(allowed) || url.startsWith('data:') || url.startsWith('blob:')) {
      if (hold) await hold(url);
      request.continue();
    } else {
      refused.push(url);
      request.abort('blockedbyclient');
    }
  });
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  if (languages) {
    await page.evaluateOnNewDocument((l) => {
      Object.defineProperty(navigator, 'languages', { get: () => l });
      Object.defineProperty(navigator, 'language', { get: () => l[0] });
    }, languages);
  }
  return { page, refused, errors, requests };
}

export const fileUrl = (path) => pathToFileURL(path).href;
