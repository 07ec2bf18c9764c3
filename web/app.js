// The page: converts the input as it changes, in slices on large texts so
// that typing stays responsive; keeps the choices in the address's fragment.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const input = LunoraText.editable($('input'));
  const output = LunoraText.readOnly($('output'));
  const progress = $('progress');
  const status = $('status');
  const swap = $('swap');

  // A text converts slice by slice; after BUDGET milliseconds of slices the
  // browser handles input and paints before the next ones. A megabyte
  // takes one go on a desktop, several on a slow phone.
  const SLICE = 1 << 16;
  const BUDGET = 30;
  // Past this, the progress bar shows.
  const LARGE = 1 << 19;
  const REVERSE = { cyr2lat: 'lat2cyr', lat2cyr: 'cyr2lat' };
  // Each pane's language by the script it holds; an ASCII transliteration
  // reads as English does.
  const SCRIPTS = {
    cyr2lat: ['be-Cyrl', 'be-Latn'], lat2cyr: ['be-Latn', 'be-Cyrl'],
    cyr2tra: ['be-Cyrl', 'en'], lat2tra: ['be-Latn', 'en'],
  };
  const phone = matchMedia('(max-width: 44rem)');

  let engine = null;
  let lang = 'en';
  let strings = STRINGS.en;
  let languageChosen = false;  // by the user, so kept in the fragment
  let job = 0;
  let fileName = null;
  // The text holds line feeds only; a result is saved with the line ends of
  // the file last opened.
  let lineEnd = '\n';
  // Whether the result shown is of the text and choices as they are now: not while
  // the engine loads, a text converts in slices, or after a failure.
  let current = false;
  let lastFile = null;  // { bytes, name, shown }: read again when the encoding changes, if not edited since

  // Choices.

  function choice() {
    const conversion = document.querySelector('input[name=conversion]:checked').value;
    const standard = conversion !== 'cyr2tra' &&
      document.querySelector('input[name=rules]:checked').value === 'standard';
    return {
      conversion,
      options: { standard, softness: $('softness').checked, classical: $('classical').checked },
    };
  }

  // Shows only the options that apply to the conversion and rule set.
  function showOptions() {
    const { conversion, options } = choice();
    const hasRules = conversion !== 'cyr2tra';
    for (const radio of document.querySelectorAll('input[name=rules]')) radio.disabled = !hasRules;
    $('no-rules').hidden = hasRules;
    $('softness-option').hidden = !(options.standard && conversion === 'cyr2lat');
    $('classical-option').hidden = !(options.standard && conversion !== 'cyr2lat');
    swap.title = REVERSE[conversion] ? '' : strings.swapNone;
    [$('input').lang, $('output').lang] = SCRIPTS[conversion];
    const checked = (name) => document.querySelector(`input[name=${name}]:checked`).nextElementSibling.textContent;
    $('fold-choice').textContent = hasRules ? `${checked('conversion')}, ${checked('rules')}` : checked('conversion');
    showActions();
  }

  // The options open beside wide panes, folded at phone width.
  function fitFold() {
    $('fold').open = !phone.matches;
  }

  // Swap, Copy and Save act on a current result only.
  function showActions() {
    swap.disabled = !current || !REVERSE[choice().conversion];
    $('copy').disabled = !current;
    $('save').disabled = !current;
  }

  function writeFragment() {
    const { conversion, options } = choice();
    const p = new URLSearchParams();
    p.set('conversion', conversion);
    if (conversion !== 'cyr2tra') p.set('rules', options.standard ? 'standard' : 'basic');
    if (options.standard && conversion === 'cyr2lat') p.set('softness', options.softness ? 'on' : 'off');
    if (options.standard && conversion !== 'cyr2lat') p.set('classical', options.classical ? 'on' : 'off');
    if (languageChosen) p.set('lang', lang);
    history.replaceState(null, '', `#${p}`);
  }

  // Applies the fragment as a fresh load does: what it does not name (or
  // names wrongly) takes the page's default.
  function readFragment() {
    const p = new URLSearchParams(location.hash.slice(1));
    const get = (name) => (p.get(name) || '').toLowerCase();
    for (const name of ['conversion', 'rules']) {
      const radios = [...document.querySelectorAll(`input[name=${name}]`)];
      (radios.find((r) => r.value === get(name)) || radios.find((r) => r.defaultChecked)).checked = true;
    }
    for (const [id, on] of [['softness', get('softness') !== 'off'], ['classical', get('classical') === 'on']]) {
      $(id).checked = p.has(id) ? on : $(id).defaultChecked;
    }
    const l = ['en', 'be', 'be-Latn'].find((x) => x.toLowerCase() === get('lang'));
    languageChosen = l !== undefined;
    lang = l || browserLanguage();
  }

  // Interface language.

  // The browser's first language that the page speaks: Belarusian in its
  // Latin script when the tag says so, else in Cyrillic; else English.
  function browserLanguage() {
    for (const tag of navigator.languages || [navigator.language || 'en']) {
      const t = tag.toLowerCase();
      if (t === 'be' || t.startsWith('be-')) return /-latn\b/.test(t) ? 'be-Latn' : 'be';
      if (t === 'en' || t.startsWith('en-')) return 'en';
    }
    return 'en';
  }

  function applyLanguage() {
    if (lang === 'be-Latn') {
      strings = engine ? lacinkaStrings((s) => engine.convert(s, 'cyr2lat', { standard: true })) : STRINGS.be;
    } else {
      strings = STRINGS[lang];
    }
    document.documentElement.lang = lang;
    $('language').value = lang;
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = strings[el.dataset.t];
    for (const el of document.querySelectorAll('[data-t-placeholder]')) el.setAttribute('aria-placeholder', strings[el.dataset.tPlaceholder]);
    for (const el of document.querySelectorAll('[data-t-aria]')) el.setAttribute('aria-label', strings[el.dataset.tAria]);
    showOptions();
    showCount(counts.input, $('input-count'));
    showCount(counts.output, $('output-count'));
  }

  function format(template, values) {
    return template.replace(/\{(\w+)\}/g, (_, k) => values[k]);
  }

  // Characters as a reader counts them: a surrogate pair is one.
  function countCharacters(s) {
    let n = s.length;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.length) {
        const d = s.charCodeAt(i + 1);
        if (d >= 0xdc00 && d < 0xe000) { n--; i++; }
      }
    }
    return n;
  }

  function showCount(n, counter) {
    const forms = strings.characters;
    const form = new Intl.PluralRules(lang === 'en' ? 'en' : 'be').select(n);
    counter.textContent = format(forms[form] || forms.other, { n: formatCount(n) });
  }

  // Belarusian groups digits with a (no-break) space; a browser without a
  // `be` number format would group them the English way.
  const hasBelarusianNumbers = Intl.NumberFormat.supportedLocalesOf(['be']).length > 0;
  function formatCount(n) {
    if (lang === 'en') return n.toLocaleString('en');
    if (hasBelarusianNumbers) return n.toLocaleString('be');
    return String(n).replace(/\B(?=(\d{3})+$)/g, '\u00a0');
  }

  function say(message, kind = '') {
    status.textContent = message;
    status.dataset.kind = kind;
  }

  // Conversion.

  // Characters shown in each pane, kept with the pieces on a large text.
  const counts = { input: 0, output: 0 };

  function showOutputCount(n) {
    counts.output = n;
    showCount(n, $('output-count'));
  }

  // Select all, within the result only.
  function selectResult(e) {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key.toLowerCase() === 'a' || e.code === 'KeyA')) {
      e.preventDefault();
      const range = document.createRange();
      range.selectNodeContents(output);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
  }

  const yieldToBrowser = (typeof scheduler !== 'undefined' && scheduler.yield)
    ? () => scheduler.yield()
    : () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });

  // The text last converted, in the engine's pieces with their results (the
  // result view shows them joined), and the choice they were converted by.
  let converted = { key: '', pieces: [], length: 0 };
  // Whether the input's changes since `converted` are what it reports: not
  // after a conversion abandoned or failed, nor before the engine.
  let followed = false;

  // Of the last text's pieces, how many `text` still starts (head) and ends
  // (tail) with, and the span between them [from, to) that must convert
  // again. A piece ends at a line feed, past which no rule looks, so a
  // kept piece converts as it did; a kept piece at the end needs a line
  // feed before it too.
  function unchanged(old, text) {
    let head = 0;
    let from = 0;
    while (head < old.length) {
      const t = old[head].text;
      const last = head === old.length - 1;
      if (!text.startsWith(t, from) || (!t.endsWith('\n') && from + t.length !== text.length)) break;
      from += t.length;
      head++;
      if (last) break;
    }
    let tail = 0;
    let to = text.length;
    while (head + tail < old.length) {
      const t = old[old.length - 1 - tail].text;
      const start = to - t.length;
      if (start < from || !text.endsWith(t, to) || (start > 0 && text.charCodeAt(start - 1) !== 10)) break;
      to = start;
      tail++;
    }
    return { h: head, k: old.length - tail, text: text.slice(from, to) };
  }

  // The same for a change of the last text, [from, to) replaced by
  // `insert`: the pieces [h, k) it touches and their new text. The pieces
  // before are kept, and those after that still follow a line feed.
  function touched(old, { from, to, insert }) {
    let h = 0;
    let start = 0;
    while (h < old.length && start + old[h].text.length <= from && old[h].text.endsWith('\n')) start += old[h++].text.length;
    const lf = insert !== '' ? insert.endsWith('\n') : from === start || old[h].text.charCodeAt(from - 1 - start) === 10;
    let k = h;
    let end = start;
    while (k < old.length && (end < to || (end === to && !lf))) end += old[k++].text.length;
    const was = old.slice(h, k).map((p) => p.text).join('');
    return { h, k, text: was.slice(0, from - start) + insert + was.slice(to - start) };
  }

  // Converts what changed in the input; a newer call abandons an older one
  // between slices.
  async function refresh() {
    const id = ++job;
    current = false;
    showActions();
    const change = input.takeChange();
    const wasFollowed = followed;
    followed = false;
    if (!engine) {
      counts.input = countCharacters(input.value);
      input.toggleAttribute('data-empty', counts.input === 0);
      showCount(counts.input, $('input-count'));
      return;
    }
    const { conversion, options } = choice();
    const key = JSON.stringify([conversion, options]);
    const same = converted.key === key;
    const old = same ? converted.pieces : [];
    let span;
    let length;
    if (same && wasFollowed && change.text === undefined) {
      span = touched(old, change);
      length = converted.length - (change.to - change.from) + change.insert.length;
    } else {
      const text = change.text !== undefined ? change.text : input.value;
      span = unchanged(old, text);
      length = text.length;
    }
    input.toggleAttribute('data-empty', length === 0);
    const { h, k, text } = span;
    progress.hidden = text.length <= LARGE;
    try {
      const middle = [];
      let pos = 0;
      let since = performance.now();
      while (pos < text.length) {
        const end = engine.pieceEnd(text, pos, SLICE);
        const piece = text.slice(pos, end);
        const out = engine.convert(piece, conversion, options);
        // A piece ends at a line feed: no surrogate pair is cut.
        middle.push({ text: piece, result: out, count: countCharacters(piece), resultCount: countCharacters(out) });
        pos = end;
        if (pos < text.length && performance.now() - since > BUDGET) {
          progress.value = pos / text.length;
          await yieldToBrowser();
          if (id !== job) return;
          since = performance.now();
        }
      }
      // The result view changes where the pieces' results did: within them,
      // most of a piece converts as before.
      if (same) {
        let from = 0;
        for (let i = 0; i < h; i++) from += old[i].result.length;
        const was = old.slice(h, k).map((p) => p.result).join('');
        const now = middle.map((p) => p.result).join('');
        const m = Math.min(was.length, now.length);
        let a = 0;
        while (a < m && was.charCodeAt(a) === now.charCodeAt(a)) a++;
        let b = 0;
        while (b < m - a && was.charCodeAt(was.length - 1 - b) === now.charCodeAt(now.length - 1 - b)) b++;
        output.splice(from + a, from + was.length - b, now.slice(a, now.length - b));
      } else {
        output.value = middle.map((p) => p.result).join('');
      }
      const pieces = [...old.slice(0, h), ...middle, ...old.slice(k)];
      converted = { key, pieces, length };
      followed = true;
      let inputCount = 0;
      let outputCount = 0;
      for (const p of pieces) {
        inputCount += p.count;
        outputCount += p.resultCount;
      }
      counts.input = inputCount;
      showCount(inputCount, $('input-count'));
      showOutputCount(outputCount);
      current = true;
      showActions();
      // Read by the page's benchmark and tests: how much this change converted.
      performance.mark('lunora:result', { detail: { converted: text.length } });
      if (status.dataset.kind === 'error') say('');
    } catch (e) {
      if (id !== job) return;
      converted = { key: '', pieces: [], length: 0 };
      counts.input = countCharacters(input.value);
      showCount(counts.input, $('input-count'));
      output.value = '';
      showOutputCount(0);
      say(e instanceof RangeError ? strings.tooLarge : String(e), 'error');
    } finally {
      if (id === job) progress.hidden = true;
    }
  }

  function choicesChanged() {
    showOptions();
    writeFragment();
    refresh();
  }

  // Buttons and files.

  function swapSides() {
    const reverse = REVERSE[choice().conversion];
    if (!reverse || !current) return;
    input.value = output.value;
    document.querySelector(`input[name=conversion][value=${reverse}]`).checked = true;
    choicesChanged();
  }

  async function copyResult() {
    if (!current) return;
    try {
      await navigator.clipboard.writeText(output.value);
      say(strings.copied);
    } catch (e) {
      // Without the asynchronous clipboard (an old browser, a denied
      // permission), the selection and the copy command still work.
      output.focus();
      selectResult({ ctrlKey: true, key: 'a', preventDefault() {} });
      say(document.execCommand('copy') ? strings.copied : strings.copyFailed);
    }
  }

  function saveResult() {
    if (!current) return;
    const base = fileName ? fileName.replace(/\.[^.]*$/, '') : 'lunora';
    const link = document.createElement('a');
    const result = output.value;
    const text = lineEnd === '\n' ? result : result.replace(/\n/g, lineEnd);
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    link.download = `${base}-${choice().conversion}.txt`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A file's text: by its byte-order mark whatever the choice, else as
  // chosen; on auto, UTF-8, and a file that is not UTF-8 is most likely an
  // old Windows-1251 one. The choice stays auto for the next file.
  function decode(bytes, encoding, name) {
    if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return { text: new TextDecoder('utf-8').decode(bytes), used: 'UTF-8' };
    if (bytes[0] === 0xff && bytes[1] === 0xfe) return { text: new TextDecoder('utf-16le').decode(bytes), used: 'UTF-16LE' };
    if (bytes[0] === 0xfe && bytes[1] === 0xff) return { text: new TextDecoder('utf-16be').decode(bytes), used: 'UTF-16BE' };
    if (encoding === 'windows-1251') return { text: new TextDecoder('windows-1251').decode(bytes), used: 'Windows-1251' };
    try {
      return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes), used: 'UTF-8' };
    } catch (e) {
      return { text: new TextDecoder('windows-1251').decode(bytes), used: 'Windows-1251', note: format(strings.notUtf8, { name }) };
    }
  }

  function readFile(file) {
    const { bytes, name } = file;
    const { text, used, note } = decode(bytes, $('encoding').value, name);
    fileName = name;
    lineEnd = text.includes('\r\n') ? '\r\n' : '\n';
    input.value = text;
    file.shown = input.value;
    say(note || format(strings.opened, { name, encoding: used }));
    refresh();
  }

  async function open(file) {
    try {
      lastFile = { bytes: new Uint8Array(await file.arrayBuffer()), name: file.name };
      readFile(lastFile);
    } catch (e) {
      say(format(strings.openFailed, { name: file.name }), 'error');
    }
  }

  async function openFile() {
    const file = $('file').files[0];
    if (!file) return;
    await open(file);
    $('file').value = '';  // the same file may be opened again
  }

  // A file dropped on the panes opens as if chosen: a text file only, so
  // that a picture dropped by mistake does not replace the text.
  const carriesFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
  function dragOver(e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.querySelector('main').classList.add('dropping');
  }
  function dragEnd() {
    document.querySelector('main').classList.remove('dropping');
  }
  function drop(e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    dragEnd();
    const file = e.dataTransfer.files[0];
    if (!file) return;
    if (/\.txt$/i.test(file.name) || file.type.startsWith('text/plain')) {
      open(file);
    } else {
      say(format(strings.notText, { name: file.name }), 'error');
    }
  }

  // The engine: lunora-simd.wasm (where the browser has WebAssembly SIMD) or
  // lunora.wasm beside the page, or its copy inside a script where the page
  // is a file (neither fetch nor XHR may read a file there).
  async function loadEngine() {
    let module = null;
    if (location.protocol !== 'file:') {
      try {
        const response = await fetch(LunoraCore.simd ? 'lunora-simd.wasm' : 'lunora.wasm');
        if (response.ok) module = await WebAssembly.compile(await response.arrayBuffer());
      } catch (e) { /* fall back to the embedded copy */ }
    }
    if (!module) {
      await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'lunora-wasm.js';
        script.onload = resolve;
        script.onerror = reject;
        document.head.append(script);
      });
      const binary = atob(LunoraCore.simd ? self.LUNORA_WASM_SIMD_BASE64 : self.LUNORA_WASM_BASE64);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      module = await WebAssembly.compile(bytes);
    }
    return LunoraCore.connect(module);
  }

  async function start() {
    readFragment();
    applyLanguage();
    input.addEventListener('input', refresh);
    $('input-label').addEventListener('click', () => input.focus());
    $('choices').addEventListener('change', choicesChanged);
    $('language').addEventListener('change', () => {
      lang = $('language').value;
      languageChosen = true;
      applyLanguage();
      writeFragment();
    });
    // A link followed in the open page: as a fresh load, the address then
    // rewritten to what the page shows.
    window.addEventListener('hashchange', () => {
      readFragment();
      applyLanguage();
      writeFragment();
      refresh();
    });
    swap.addEventListener('click', swapSides);
    $('copy').addEventListener('click', copyResult);
    $('save').addEventListener('click', saveResult);
    $('file').addEventListener('change', openFile);
    const main = document.querySelector('main');
    main.addEventListener('dragover', dragOver);
    main.addEventListener('dragleave', (e) => { if (!main.contains(e.relatedTarget)) dragEnd(); });
    main.addEventListener('drop', drop);
    fitFold();
    phone.addEventListener('change', fitFold);
    // A new choice reads the last file again, unless its text has been edited since.
    $('encoding').addEventListener('change', () => {
      if (lastFile && input.value === lastFile.shown) readFile(lastFile);
    });
    output.addEventListener('keydown', selectResult);
    try {
      engine = await loadEngine();
    } catch (e) {
      say(strings.noEngine, 'error');
      return;
    }
    applyLanguage();  // the lacinka interface needs the engine
    writeFragment();
    document.body.dataset.ready = 'true';
    refresh();
  }

  start();
})();
