// The page's two text views: the editable text and the result. Not
// textareas: Chromium lays out a whole textarea on every change, about a
// second for a megabyte, paste and keystroke alike. Here a text is blocks of
// a few thousand units cut at line ends; blocks off screen are not laid out
// (content-visibility), so a keystroke lays out one block.
//
// A view's text is what it shows: each block's runs of inline content (text
// and <br>s, line feeds kept by white-space: pre-wrap) are lines, a block
// boundary ends a line, and the last line break of a run shows nothing (the
// browser ends a run with one so that a last empty line has a height).
const LunoraText = (() => {
  'use strict';

  const BLOCK = 1 << 13;
  const BLOCKS = new Set(['DIV', 'P', 'PRE', 'LI', 'UL', 'OL', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'SECTION', 'ARTICLE', 'TABLE', 'TR', 'TD']);

  // The runs of `root` (each without its last line break) and, when `points`
  // are given ([node, offset] of a selection), where each one falls: its
  // run and the offset in it.
  function runs(root, points = []) {
    const out = [];
    let cur = null;  // the open run, null before any content
    const at = points.map(() => null);
    const mark = (node, offset) => {
      for (let i = 0; i < points.length; i++) {
        if (points[i][0] === node && points[i][1] === offset) at[i] = [out.length, cur === null ? 0 : cur.length];
      }
    };
    const close = () => {
      if (cur === null) return;
      out.push(cur.endsWith('\n') ? cur.slice(0, -1) : cur);
      cur = null;
    };
    const walk = (node) => {
      const kids = node.childNodes;
      for (let k = 0; k < kids.length; k++) {
        mark(node, k);
        const n = kids[k];
        if (n.nodeType === Node.TEXT_NODE) {
          for (let i = 0; i < points.length; i++) {
            if (points[i][0] === n) at[i] = [out.length, (cur === null ? 0 : cur.length) + points[i][1]];
          }
          if (n.data.length > 0) cur = cur === null ? n.data : cur + n.data;
        } else if (n.nodeType === Node.ELEMENT_NODE) {
          if (n.tagName === 'BR') {
            cur = cur === null ? '\n' : `${cur}\n`;
          } else if (BLOCKS.has(n.tagName)) {
            close();
            walk(n);
            close();
          } else {
            walk(n);
          }
        }
      }
      mark(node, kids.length);
    };
    walk(root);
    close();
    return { runs: out, at };
  }

  // The offset in the joined text of a point found in `runs`.
  function offsetOf(list, point) {
    if (point === null) return null;
    const [run, offset] = point;
    let pos = 0;
    for (let i = 0; i < run && i < list.length; i++) pos += list[i].length + 1;
    if (run >= list.length) return Math.max(0, pos - 1);
    return pos + Math.min(offset, list[run].length);
  }

  // The blocks a text is shown in: cut at line feeds (the engine's PieceEnd),
  // each without the line feed that ends it.
  function blocksOf(text) {
    const blocks = [];
    let pos = 0;
    for (;;) {
      const end = LunoraCore.pieceEnd(text, pos, BLOCK);
      if (end > pos && text.charCodeAt(end - 1) === 10) {
        blocks.push(text.slice(pos, end - 1));
        pos = end;
      } else {
        blocks.push(text.slice(pos));
        return blocks;
      }
    }
  }

  // Fills `block` so that it shows `line`: a <br> after a last empty line.
  // Class b: laid out only near the screen (style.css).
  function fill(block, line) {
    block.classList.add('b');
    block.textContent = line;
    if (line === '' || line.endsWith('\n')) block.append(document.createElement('br'));
  }

  function blockFor(line) {
    const block = document.createElement('div');
    fill(block, line);
    return block;
  }

  // Whether `block` is as `fill` leaves it for `line`.
  function shows(block, line) {
    const first = block.firstChild;
    if (line === '') return block.childNodes.length === 1 && first.nodeName === 'BR';
    const br = line.endsWith('\n');
    return first !== null && first.nodeType === Node.TEXT_NODE && first.data === line &&
      block.childNodes.length === (br ? 2 : 1) && (!br || block.lastChild.nodeName === 'BR');
  }

  // Replaces the blocks [i, j) of `view` by blocks showing `lines`.
  function replace(view, i, j, lines) {
    const kids = view.children;
    let k = 0;
    for (; k < lines.length && i + k < j; k++) {
      if (!shows(kids[i + k], lines[k])) fill(kids[i + k], lines[k]);
    }
    for (let n = j - i - k; n > 0; n--) kids[i + k].remove();
    if (k < lines.length) {
      const at = kids[i + k] || null;
      const rest = document.createDocumentFragment();
      for (; k < lines.length; k++) rest.append(blockFor(lines[k]));
      view.insertBefore(rest, at);
    }
  }

  // Shows `text` in `view` and gives its blocks' lines; blocks that show
  // their part already are kept, at the start and the end alike. An empty
  // text is no block at all: a caret in an empty view types into the view
  // itself, not before an empty line.
  function show(view, text) {
    const lines = text === '' ? [] : blocksOf(text);
    const kids = view.children;
    if (kids.length !== view.childNodes.length) view.textContent = '';  // not blocks as built here
    let p = 0;
    while (p < lines.length && p < kids.length && shows(kids[p], lines[p])) p++;
    let s = 0;
    while (s < lines.length - p && s < kids.length - p && shows(kids[kids.length - 1 - s], lines[lines.length - 1 - s])) s++;
    replace(view, p, kids.length - s, lines.slice(p, lines.length - s));
    return lines;
  }

  // Shows in `view`, whose blocks show `lines`, its text with [from, to)
  // replaced by `insert`, and gives the blocks' lines: only the blocks that
  // span change, cut again there (cut afresh, the text after would be cut
  // elsewhere and every block after it shown again).
  function splice(view, lines, from, to, insert) {
    if (lines.length === 0) return show(view, insert);
    // The blocks i to j that hold from and to.
    let i = 0;
    let start = 0;
    while (i < lines.length - 1 && start + lines[i].length < from) start += lines[i++].length + 1;
    let j = i;
    let end = start;
    while (j < lines.length - 1 && end + lines[j].length < to) end += lines[j++].length + 1;
    const text = lines[i].slice(0, from - start) + insert + lines[j].slice(to - end);
    const fresh = text === '' && j - i + 1 === lines.length ? [] : blocksOf(text);
    replace(view, i, j + 1, fresh);
    return [...lines.slice(0, i), ...fresh, ...lines.slice(j + 1)];
  }

  // The selection within `view` as offsets in its text, or null.
  function selectionIn(view) {
    const s = getSelection();
    if (s.rangeCount === 0) return null;
    const r = s.getRangeAt(0);
    if (!view.contains(r.startContainer) || !view.contains(r.endContainer)) return null;
    const found = runs(view, [[r.startContainer, r.startOffset], [r.endContainer, r.endOffset]]);
    const start = offsetOf(found.runs, found.at[0]);
    const end = offsetOf(found.runs, found.at[1]);
    if (start === null || end === null) return null;
    return { text: found.runs.join('\n'), start, end };
  }

  // Puts the caret at `offset` of a view as `show` built it.
  function caretAt(view, offset) {
    let pos = 0;
    for (const block of view.children) {
      const n = block.firstChild && block.firstChild.nodeType === Node.TEXT_NODE ? block.firstChild.data.length : 0;
      if (offset <= pos + n) {
        const s = getSelection();
        if (n > 0) s.collapse(block.firstChild, offset - pos);
        else s.collapse(block, 0);
        return;
      }
      pos += n + 1;
    }
    if (view.lastChild) getSelection().collapse(view.lastChild, view.lastChild.childNodes.length);
  }

  // The clipboard gets the selected text as shown, whatever the blocks
  // (the browser's own copy adds line ends at block boundaries).
  function copySelection(view, e) {
    const sel = selectionIn(view);
    if (!sel || sel.start === sel.end) return false;
    e.preventDefault();
    e.clipboardData.setData('text/plain', sel.text.slice(Math.min(sel.start, sel.end), Math.max(sel.start, sel.end)));
    return true;
  }

  // What a block of a view of blocks adds to its text: its runs, each
  // ended by a line feed (the text is these joined, less the last one).
  function part(block) {
    const r = runs(block).runs;
    return r.length === 0 ? '' : `${r.join('\n')}\n`;
  }

  const isBlock = (n) => n.nodeType === Node.ELEMENT_NODE && BLOCKS.has(n.tagName);

  // Follows the browser's edits of `view` block by block, so that a key
  // reads back one block, not the text. `change()` gives what changed since
  // its last call, as the span [from, to) of the text then and the text
  // now in its place, or { text } (the whole text) where the view is not
  // only blocks (a text typed into an empty view, before any block).
  function follow(view) {
    let els = null;  // the view's blocks as last read; null: not blocks
    let parts = [];  // each one's part of the text
    let head = 0;  // blocks not changed since the last change() at the start
    let tail = 0;  // and at the end
    let taken = -1;  // the length of the parts joined then; -1: not known
    const absorb = (records) => {
      if (records.length === 0) return;
      const now = [...view.childNodes];
      if (els === null || !now.every(isBlock)) {
        els = now.every(isBlock) ? now : null;
        parts = els === null ? [] : now.map(part);
        head = 0;
        tail = 0;
        return;
      }
      const dirty = new Set();
      for (const r of records) {
        let n = r.target;
        while (n && n !== view && n.parentNode !== view) n = n.parentNode;
        if (n && n !== view) dirty.add(n);
      }
      const m = Math.min(now.length, els.length);
      let i = 0;
      while (i < m && now[i] === els[i] && !dirty.has(now[i])) i++;
      let j = 0;
      while (j < m - i && now[now.length - 1 - j] === els[els.length - 1 - j] && !dirty.has(now[now.length - 1 - j])) j++;
      const fresh = now.slice(i, now.length - j).map(part);
      parts = [...parts.slice(0, i), ...fresh, ...parts.slice(els.length - j)];
      els = now;
      head = Math.min(head, i);
      tail = Math.min(tail, j);
    };
    const observer = new MutationObserver(absorb);
    observer.observe(view, { childList: true, subtree: true, characterData: true });
    absorb([{ target: view }]);
    const joined = () => {
      const c = parts.join('');
      return c.endsWith('\n') ? c.slice(0, -1) : c;
    };
    const text = () => {
      absorb(observer.takeRecords());
      return els === null ? textOf(view) : joined();
    };
    const change = () => {
      absorb(observer.takeRecords());
      const was = taken;
      const n = parts.length;
      const h = Math.min(head, n);
      const t = Math.min(tail, n - h);
      head = n;
      tail = n;
      if (els === null) {
        taken = -1;
        return { text: textOf(view) };
      }
      let a = 0;
      for (let i = 0; i < h; i++) a += parts[i].length;
      let after = 0;
      for (let i = n - t; i < n; i++) after += parts[i].length;
      const x = parts.slice(h, n - t).join('');
      taken = a + x.length + after;
      if (was < 0) return { text: joined() };
      // The parts joined changed [a, b) to x; the text is them less the
      // last line feed, which only a change at the end touches.
      const b = was - after;
      if (b < was) return { from: a, to: b, insert: x };
      if (was === 0) return { from: 0, to: 0, insert: x.slice(0, -1) };
      if (x === '') return a === 0 ? { from: 0, to: was - 1, insert: '' } : { from: a - 1, to: was - 1, insert: '' };
      return a < was ? { from: a, to: was - 1, insert: x.slice(0, -1) } : { from: was - 1, to: was - 1, insert: `\n${x.slice(0, -1)}` };
    };
    // Each block's line, where each block is one (some run in it).
    const lines = () => {
      absorb(observer.takeRecords());
      if (els === null || parts.includes('')) return null;
      return parts.map((p) => p.slice(0, -1));
    };
    return { text, change, lines };
  }

  const normalize = (text) => text.replace(/\r\n?/g, '\n');

  // Makes `view` an editable text: its `value` is the text shown, as a
  // textarea's (line feeds only); 'input' events as a textarea's. Where
  // plaintext-only is unknown, formatting is refused and pastes and drops
  // are made plain here. Text that the browser moves when it joins blocks
  // keeps its look by a style attribute, which the page's policy allows.
  function editable(view) {
    try {
      view.contentEditable = 'plaintext-only';
    } catch (e) {
      view.contentEditable = 'true';
    }
    const edits = follow(view);
    Object.defineProperty(view, 'value', {
      get: edits.text,
      set: (text) => { show(view, normalize(String(text))); },
    });
    // What changed since the last call (see follow).
    view.takeChange = edits.change;

    // Pasted text goes into the blocks directly, not through the browser's
    // editing: that takes seconds for a few thousand lines, turns line
    // feeds into paragraphs with spaces of its own, and can leave the caret
    // elsewhere. Undo knows the last paste while the text is still as the
    // paste left it.
    let undo = null;
    const changed = (inputType) => view.dispatchEvent(new InputEvent('input', { bubbles: true, inputType }));
    const insert = (raw) => {
      const text = normalize(raw);
      const sel = selectionIn(view);
      const whole = sel ? sel.text : view.value;
      const start = sel ? Math.min(sel.start, sel.end) : whole.length;
      const end = sel ? Math.max(sel.start, sel.end) : whole.length;
      const after = whole.slice(0, start) + text + whole.slice(end);
      const lines = edits.lines();
      if (lines === null) show(view, after);
      else splice(view, lines, start, end, text);
      caretAt(view, start + text.length);
      undo = { before: whole, after, start, end };
      changed('insertFromPaste');
    };
    // By the key: the browser's own undo, with nothing of its own left to
    // undo, tells the page nothing.
    view.addEventListener('keydown', (e) => {
      // By its place too: on a Cyrillic layout the key is 'я'.
      const z = (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && (e.key.toLowerCase() === 'z' || e.code === 'KeyZ');
      if (z && undo !== null && view.value === undo.after) {
        e.preventDefault();
        show(view, undo.before);
        caretAt(view, undo.end);
        undo = null;
        changed('historyUndo');
      }
    });
    view.addEventListener('paste', (e) => {
      e.preventDefault();
      insert(e.clipboardData.getData('text/plain'));
    });
    // A drag within the text moves its own blocks; one from elsewhere
    // drops its plain text at the point.
    let dragging = false;
    view.addEventListener('dragstart', () => { dragging = true; });
    view.addEventListener('dragend', () => { dragging = false; });
    view.addEventListener('drop', (e) => {
      if (dragging) return;
      e.preventDefault();
      const at = document.caretRangeFromPoint ? document.caretRangeFromPoint(e.clientX, e.clientY)
        : document.caretPositionFromPoint && document.caretPositionFromPoint(e.clientX, e.clientY);
      if (at) getSelection().collapse(at.startContainer || at.offsetNode, at.startOffset ?? at.offset);
      insert(e.dataTransfer.getData('text/plain'));
    });
    // Chromium's editing goes wrong in a block not laid out yet: it loses a
    // block that it joins off screen (Delete at the end of a long block),
    // and misplaces the caret in a block that Enter has just made (whether
    // a block is on screen is known only at the next frame). So only the
    // blocks built here are skipped off screen, and never the selection's
    // blocks or those beside them; a block that Enter splits off one of
    // those is a copy, marks included. The selection's change is told
    // later than a key may come, so every edit marks them again first and
    // has them laid out before the browser makes it.
    let near = [];
    const markNear = () => {
      const s = getSelection();
      const now = [];
      for (const node of [s.anchorNode, s.focusNode]) {
        let block = node;
        while (block && block.parentNode !== view) block = block.parentNode;
        if (block && block.nodeType === Node.ELEMENT_NODE) now.push(block, block.previousElementSibling, block.nextElementSibling);
      }
      let added = false;
      for (const b of near) if (b && !now.includes(b)) b.classList.remove('near');
      for (const b of now) {
        if (b && !b.classList.contains('near')) {
          b.classList.add('near');
          added = true;
        }
      }
      near = now;
      return added;
    };
    document.addEventListener('selectionchange', markNear);
    view.addEventListener('beforeinput', (e) => {
      if (e.inputType.startsWith('format')) {
        e.preventDefault();
        return;
      }
      if (markNear()) void view.offsetHeight;  // the layout, now
    });
    view.addEventListener('copy', (e) => copySelection(view, e));
    view.addEventListener('cut', (e) => { if (copySelection(view, e)) document.execCommand('delete'); });
    return view;
  }

  // Makes `view` a read-only text: its `value` is the text shown;
  // `splice(from, to, insert)` shows it with [from, to) replaced, changing
  // only the blocks that span; copying a selection gives its text.
  function readOnly(view) {
    let lines = show(view, '');  // the blocks' lines: the text is them joined by line feeds
    Object.defineProperty(view, 'value', {
      get: () => lines.join('\n'),
      set: (text) => { lines = show(view, String(text)); },
    });
    view.splice = (from, to, insert) => { lines = splice(view, lines, from, to, insert); };
    view.addEventListener('copy', (e) => copySelection(view, e));
    return view;
  }

  // The text any view shows, read whole from its nodes.
  const textOf = (view) => runs(view).runs.join('\n');

  return { editable, readOnly, textOf };
})();
