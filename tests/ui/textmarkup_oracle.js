// Reference for the widget text markup: each input line is a hex-encoded
// text; each output line is JSON with what the two regular expressions find.
// Bytes are read as latin1 so that string indices are byte positions.
'use strict';
const RUN = /\{([^\}]+),[ ]*([^\}]+)\}/g;
const EVENT = /\[text-event\](.*?)\[\/text-event\]/g;
const OPEN = '[text-event]', CLOSE = '[/text-event]';

const hex = (s) => Buffer.from(s, 'latin1').toString('hex');

function dropMark(text) {
  return text.charCodeAt(0) === 1 ? [text.slice(1), true] : [text, false];
}

// Markers removed by plain search; events from the pattern, placed where
// their text ends up in the result.
function processPiece(piece, offset, events) {
  if (!piece.includes(OPEN)) return piece;
  const kept = new Uint8Array(piece.length).fill(1);
  for (let search = 0;;) {
    const o = piece.indexOf(OPEN, search);
    if (o < 0) break;
    const c = piece.indexOf(CLOSE, o + OPEN.length);
    if (c < 0) break;
    kept.fill(0, o, o + OPEN.length);
    if (o + OPEN.length < c && piece.charCodeAt(o + OPEN.length) === 1) kept[o + OPEN.length] = 0;
    kept.fill(0, c, c + CLOSE.length);
    search = c + CLOSE.length;
  }
  const before = new Uint32Array(piece.length + 1);
  let out = '';
  for (let i = 0; i < piece.length; i++) {
    before[i + 1] = before[i] + kept[i];
    if (kept[i]) out += piece[i];
  }
  for (const m of piece.matchAll(EVENT)) {
    const g = m.index + OPEN.length;
    const [text, noUnderline] = dropMark(m[1]);
    const start = offset + before[g] + (noUnderline && kept[g] ? 1 : 0);
    events.push([hex(text), start, start + text.length, noUnderline]);
  }
  return out;
}

function colored(markup) {
  let result = '';
  const runs = [], events = [];
  let last = 0;
  const add = (piece, colour) => {
    const shown = processPiece(piece, result.length, events);
    runs.push([result.length, colour === null ? null : hex(colour)]);
    result += shown;
  };
  for (const m of markup.matchAll(RUN)) {
    if (m.index > last) add(markup.slice(last, m.index), null);
    add(m[1], m[2]);
    last = m.index + m[0].length;
  }
  if (last < markup.length) add(markup.slice(last), null);
  return {text: hex(result), runs, events};
}

function plain(text) {
  let out = '';
  const events = [];
  let last = 0;
  for (const m of text.matchAll(EVENT)) {
    out += text.slice(last, m.index);
    const [inner, noUnderline] = dropMark(m[1]);
    events.push([hex(inner), out.length, out.length + inner.length, noUnderline]);
    out += inner;
    last = m.index + m[0].length;
  }
  out += text.slice(last);
  return {text: hex(out), events};
}

const input = require('fs').readFileSync(0, 'latin1');
for (const line of input.split('\n')) {
  if (line === '') continue;
  const text = Buffer.from(line === '-' ? '' : line, 'hex').toString('latin1');
  process.stdout.write(JSON.stringify({colored: colored(text), plain: plain(text)}) + '\n');
}
