// Text and bytes, and the page's elements: what every part of the page uses.

export const $ = (id) => document.getElementById(id);

// The text decoders of the code pages the page offers; Johab has none in
// browsers, so its bytes past ASCII are shown as \xNN.
const kDecoderLabels = { 932: "shift_jis", 936: "gbk", 949: "euc-kr", 950: "big5" };
export const kCodePageNames = { 932: "Shift_JIS", 936: "GBK", 949: "UHC", 950: "Big5" };

// --- Text and bytes ------------------------------------------------------------

function hexEscaped(bytes) {
  let text = "";
  for (const b of bytes) {
    text += (b >= 0x20 && b < 0x7f) || b === 0x09 || b === 0x0a || b === 0x0d ? String.fromCharCode(b)
      : "\\x" + b.toString(16).padStart(2, "0");
  }
  return text;
}

// The bytes as the chosen code page shows them; without one, Windows-1252.
export function decodeShown(bytes, codePage) {
  const label = kDecoderLabels[codePage];
  if (label) return new TextDecoder(label).decode(bytes);
  if (codePage !== 0) return hexEscaped(bytes);
  return new TextDecoder("windows-1252").decode(bytes);
}

// The text of UTF-8 bytes with every byte kept (a byte order mark too);
// null when they are not UTF-8.
export function utf8Text(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

export function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

export function plural(count, one, many) {
  return `${count.toLocaleString("en")} ${count === 1 ? one : many}`;
}
