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

  // Shows `text` in `view`; blocks that show their part already are kept.
  // An empty text is no block at all: a caret in an empty view types into
  // the view itself, not before an empty line.
  function show(view, text) {
    const lines = text === '' ? [] : blocksOf(text);
    const kids = view.childNodes;
    if (view.children.length !== kids.length) view.textContent = '';  // not blocks as built here
    let i = 0;
    for (; i < lines.length && i < kids.length; i++) {
      if (!shows(kids[i], lines[i])) fill(kids[i], lines[i]);
    }
    while (kids.length > lines.length) view.lastChild.remove();
    if (i < lines.length) {
      const rest = document.createDocumentFragment();
      for (; i < lines.length; i++) rest.append(blockFor(lines[i]));
      view.append(rest);
    }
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
    Object.defineProperty(view, 'value', {
      get: () => runs(view).runs.join('\n'),
      set: (text) => show(view, normalize(String(text))),
    });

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
      show(view, after);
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

  // Makes `view` a read-only text: its `value` is the text shown; copying a
  // selection gives its text.
  function readOnly(view) {
    Object.defineProperty(view, 'value', {
      get: () => runs(view).runs.join('\n'),
      set: (text) => show(view, String(text)),
    });
    view.addEventListener('copy', (e) => copySelection(view, e));
    return view;
  }

  return { editable, readOnly };
})();
