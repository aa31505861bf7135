"use strict";
// The page: reads an old alias file (or pasted text), has the module check
// and convert its bytes, and shows what it says. Every rule of the formats
// is the module's; the page only shows and saves.

const $ = (id) => document.getElementById(id);

// So many lines and findings are shown at most: a browser slows down long
// before the module does.
const kShownLines = 5000;
const kShownFindings = 1000;

// The text decoders of the code pages the page offers; Johab has none in
// browsers, so its bytes past ASCII are shown as \xNN.
const kDecoderLabels = { 932: "shift_jis", 936: "gbk", 949: "euc-kr", 950: "big5" };

let modulePromise = createAliasconvModule();
let module = null;            // the WebAssembly module, once it is ready
let source = null;            // { name, bytes }: what is checked
let newFile = null;           // the new file's bytes, when it converts
let pasteTimer = 0;

// --- Calls into the module -------------------------------------------------

// Copies bytes into the module's memory, calls fn(pointer, size, codePage,
// name) and returns [status, the bytes it left].
function callModule(fn, bytes, codePage, name) {
  const nameBytes = new TextEncoder().encode(name + "\0");
  const data = module._malloc(Math.max(bytes.length, 1));
  const namePointer = module._malloc(nameBytes.length);
  if (data === 0 || namePointer === 0) {
    module._free(data);
    module._free(namePointer);
    throw new RangeError("the file is too large for this page");
  }
  try {
    module.HEAPU8.set(bytes, data);
    module.HEAPU8.set(nameBytes, namePointer);
    const status = fn(data, bytes.length, codePage, namePointer);
    return [status, lastResult()];
  } finally {
    module._free(data);
    module._free(namePointer);
  }
}

// A copy of the bytes the module's last call left.
function lastResult() {
  const result = module._aliasconv_result();
  return module.HEAPU8.slice(result, result + module._aliasconv_result_size());
}

// The check's JSON document for the file, and aliascheck's summary line.
function checkBytes(bytes, codePage, name) {
  const [, json] = callModule(module._aliasconv_check, bytes, codePage, name);
  module._aliasconv_summary();
  const utf8 = new TextDecoder();
  return { file: JSON.parse(utf8.decode(json)).files[0], summary: utf8.decode(lastResult()) };
}

function convertBytes(bytes, codePage, name) {
  const [status, result] = callModule(module._aliasconv_convert, bytes, codePage, name);
  return { converts: status === 1, bytes: result };
}

// --- Text of bytes ---------------------------------------------------------

function hexEscaped(bytes) {
  let text = "";
  for (const b of bytes) {
    text += (b >= 0x20 && b < 0x7f) || b === 0x09 ? String.fromCharCode(b) : "\\x" + b.toString(16).padStart(2, "0");
  }
  return text;
}

// The bytes as the chosen code page shows them; without one, UTF-8 when they
// are UTF-8, else Windows-1252.
function decode(bytes, codePage) {
  const label = kDecoderLabels[codePage];
  if (label) return new TextDecoder(label).decode(bytes);
  if (codePage !== 0) return hexEscaped(bytes);
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

// The lines of bytes, each without its line feed and carriage return.
function splitLines(bytes) {
  const lines = [];
  let start = 0;
  for (let i = 0; i <= bytes.length; ++i) {
    if (i === bytes.length || bytes[i] === 0x0a) {
      if (i === bytes.length && start === i && lines.length > 0) break;
      let end = i;
      if (end > start && bytes[end - 1] === 0x0d) --end;
      lines.push(bytes.subarray(start, end));
      start = i + 1;
    }
  }
  return lines;
}

// --- Showing a check -------------------------------------------------------

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function plural(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

function fixText(fix) {
  return fix.replacements.map((r) =>
    `fix: replace columns ${r.column}-${r.endColumn - 1} with '${r.text}'`).join("; ");
}

// A finding's words: severity, ID, message, then its notes and fix.
function describe(finding, into) {
  into.append(element("span", `severity severity-${finding.severity}`, finding.severity));
  if (finding.id) into.append(" ", element("span", "id", `[${finding.id}]`));
  into.append(" ", finding.message);
  const more = finding.notes.map((n) => `note (${n.line}:${n.column}): ${n.message}`);
  if (finding.fix) more.push(fixText(finding.fix));
  if (more.length > 0) {
    const list = element("ul");
    for (const text of more) list.append(element("li", "", text));
    into.append(list);
  }
}

function goToLine(line) {
  const row = $(`old-line-${line}`);
  if (!row) return;
  for (const shown of document.querySelectorAll(".line.shown")) shown.classList.remove("shown");
  row.classList.add("shown");
  row.scrollIntoView({ block: "center" });
  row.focus({ preventScroll: true });
}

function showFindings(file) {
  const list = $("findings");
  list.replaceChildren();
  for (const finding of file.findings.slice(0, kShownFindings)) {
    const item = element("li");
    item.dataset.line = finding.line ?? 0;
    item.dataset.id = finding.id ?? "";
    item.dataset.severity = finding.severity;
    if (finding.line) {
      const link = element("a", "", `line ${finding.line}, column ${finding.column}`);
      link.href = `#old-line-${finding.line}`;
      link.addEventListener("click", (event) => {
        event.preventDefault();
        goToLine(finding.line);
      });
      item.append(link, ": ");
    }
    describe(finding, item);
    list.append(item);
  }
  if (file.findings.length > kShownFindings) {
    list.after(element("p", "hint",
      `${file.findings.length - kShownFindings} more findings are not shown; aliascheck -v shows them all`));
  }
}

// The text of one line with the spans that findings name marked; columns
// count bytes from 1.
function markedLine(bytes, findings, codePage) {
  const cuts = new Set([0, bytes.length]);
  for (const f of findings) {
    cuts.add(Math.min(f.column - 1, bytes.length));
    cuts.add(Math.min(f.endColumn - 1, bytes.length));
  }
  const points = [...cuts].sort((a, b) => a - b);
  const text = element("span", "text");
  for (let i = 0; i + 1 < points.length; ++i) {
    const [from, to] = [points[i], points[i + 1]];
    const covering = findings.filter((f) => f.column - 1 <= from && to <= f.endColumn - 1);
    const piece = decode(bytes.subarray(from, to), codePage);
    if (covering.length === 0) {
      text.append(piece);
    } else {
      const worst = covering.some((f) => f.severity === "error") ? "error" : "warning";
      text.append(element("mark", `mark-${worst}`, piece));
    }
  }
  return text;
}

function showOldFile(bytes, file, codePage) {
  const byLine = new Map();
  for (const f of file.findings) {
    if (!f.line) continue;
    if (!byLine.has(f.line)) byLine.set(f.line, []);
    byLine.get(f.line).push(f);
  }
  const view = $("old-view");
  view.replaceChildren();
  const lines = splitLines(bytes);
  lines.slice(0, kShownLines).forEach((line, index) => {
    const number = index + 1;
    const findings = byLine.get(number) ?? [];
    const row = element("div", "line");
    row.id = `old-line-${number}`;
    row.tabIndex = -1;
    row.append(element("span", "number", String(number)), markedLine(line, findings, codePage));
    view.append(row);
    for (const f of findings) {
      const mark = element("div", `finding-mark ${f.severity}`);
      describe(f, mark);
      view.append(mark);
    }
  });
  if (lines.length > kShownLines) {
    view.append(element("div", "hint", `${lines.length - kShownLines} more lines are not shown`));
  }
}

function showConversion(result, codePage) {
  newFile = result.converts ? result.bytes : null;
  $("save").disabled = newFile === null;
  $("new-text").textContent = newFile ? decode(newFile, codePage) : "";
  $("failure").hidden = result.converts;
  $("message").textContent = result.converts ? "" : decode(result.bytes, codePage);
}

function clearResults(text) {
  for (const hint of document.querySelectorAll("#check > p.hint")) hint.remove();
  $("findings").replaceChildren();
  $("old-view").replaceChildren();
  $("summary").textContent = text;
  newFile = null;
  $("save").disabled = true;
  $("new-text").textContent = "";
  $("failure").hidden = true;
}

async function run() {
  if (!source) return;
  clearResults(module ? "" : "Loading…");
  const codePage = Number($("code-page").value);
  try {
    module = await modulePromise;
    const { file, summary } = checkBytes(source.bytes, codePage, source.name);
    $("summary").textContent = summary;
    showFindings(file);
    showOldFile(source.bytes, file, codePage);
    showConversion(convertBytes(source.bytes, codePage, source.name), codePage);
  } catch (error) {
    // The module stops for good when its memory runs out (a file with
    // millions of findings): a new one serves the next file.
    const reason = error instanceof RangeError ? error.message
      : module ? "the page ran out of memory" : "this browser runs no WebAssembly";
    module = null;
    modulePromise = createAliasconvModule();
    clearResults(`This file could not be checked here (${reason}); aliascheck checks it whatever its size.`);
  }
}

// --- Input and output ------------------------------------------------------

function newName(oldName) {
  const base = oldName.replace(/\.[^.]*$/, "");
  return base && base !== oldName ? `${base}.new` : `${oldName}.new`;
}

async function openFile(file) {
  source = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  $("old-text").value = "";
  $("new-name").value = newName(file.name);
  $("source").textContent = `Checking ${file.name} (${plural(source.bytes.length, "byte", "bytes")}) as it is on the disk.`;
  await run();
}

function usePastedText() {
  const text = $("old-text").value;
  source = { name: "pasted text", bytes: new TextEncoder().encode(text) };
  $("new-name").value = "aliases.new";
  $("source").textContent = "Checking the pasted text.";
  run();
}

// The new file byte for byte, carriage returns kept, under the name given.
function save() {
  if (!newFile) return;
  const link = element("a");
  link.href = URL.createObjectURL(new Blob([newFile], { type: "application/octet-stream" }));
  link.download = $("new-name").value.trim() || "aliases.new";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

$("old-file").addEventListener("change", (event) => {
  if (event.target.files.length > 0) openFile(event.target.files[0]);
});
$("old-text").addEventListener("input", () => {
  clearTimeout(pasteTimer);
  pasteTimer = setTimeout(usePastedText, 250);
});
$("code-page").addEventListener("change", run);
$("save").addEventListener("click", save);
document.body.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.body.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.body.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});
modulePromise.then(
  () => {
    document.body.dataset.ready = "true";
  },
  () => {
    $("summary").textContent = "The checker could not start: this browser runs no WebAssembly.";
  });
