// The page: an editor of the old file, whose findings the module (in a
// worker) gives as the user types, and the new file it converts to. Every
// rule of the formats is the module's; the page shows, fixes and saves.
import { EditorState, Compartment } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightSpecialChars, drawSelection, highlightActiveLine,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, undo } from "@codemirror/commands";
import { setDiagnostics, lintGutter, lintKeymap } from "@codemirror/lint";
import { search, searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import kExample from "./example.old";

const $ = (id) => document.getElementById(id);

// Findings of one ID shown before the rest are folded, as aliascheck does.
const kShownPerId = 10;
// Items in the list at most; the filters reach the others.
const kListed = 500;
// Findings handed to the editor at most: those of the lines it shows.
const kInEditor = 1000;
// Lines around those the editor draws (a screenful beyond those in sight)
// whose findings it gets too.
const kMargin = 10;
// Lines of the new file shown at most: a long text held up the page while
// the browser laid it out. Save and Copy take the whole file.
const kShownNewLines = 500;
// Files from this size get the progress line at once.
const kBigFile = 200000;

// The text decoders of the code pages the page offers; Johab has none in
// browsers, so its bytes past ASCII are shown as \xNN.
const kDecoderLabels = { 932: "shift_jis", 936: "gbk", 949: "euc-kr", 950: "big5" };
const kCodePageNames = { 932: "Shift_JIS", 936: "GBK", 949: "UHC", 950: "Big5" };

// --- The worker --------------------------------------------------------------

let worker = null;
let seq = 0;
const waiting = new Map();  // seq -> resolve of a request other than a check
let pendingCheck = null;    // { seq, started, bytes }
let progressTimer = 0;

function startWorker() {
  const script = $("worker-script").textContent;
  const url = URL.createObjectURL(new Blob([script], { type: "text/javascript" }));
  try {
    worker = new Worker(url);
  } catch {
    worker = null;
    $("summary").textContent = "The checker could not start: this browser runs no worker from this page.";
    return;
  }
  worker.onmessage = ({ data }) => {
    if (data.kind === "ready") {
      URL.revokeObjectURL(url);
      document.body.dataset.ready = "true";
      return;
    }
    if (data.kind === "findings") {
      if (pendingCheck && data.seq === pendingCheck.seq) pendingCheck.texts.push(...data.texts);
      return;
    }
    if (data.kind === "checked" || (pendingCheck && data.seq === pendingCheck.seq)) {
      if (!pendingCheck || data.seq !== pendingCheck.seq) return;  // an older check
      data.findings = data.index ? new Findings(data, pendingCheck.texts) : null;
      const { started, stale } = pendingCheck;
      pendingCheck = null;
      stopProgress();
      if (stale) {
        // The text changed while it was checked: its places no longer fit.
        if (data.kind === "failed") restartWorker();
        runCheck();
      } else if (data.kind === "failed") {
        failedCheck(data.reason);
        restartWorker();
      } else {
        showCheck(data, performance.now() - started);
      }
      return;
    }
    if (data.kind === "failed" && data.seq === -1) {
      $("summary").textContent = `The checker could not start: ${data.reason}.`;
      return;
    }
    const resolve = waiting.get(data.seq);
    if (resolve) {
      waiting.delete(data.seq);
      resolve(data);
    }
  };
}

function restartWorker() {
  worker?.terminate();
  for (const resolve of waiting.values()) resolve({ kind: "failed" });
  waiting.clear();
  startWorker();
}

function ask(request) {
  request.seq = ++seq;
  if (!worker) return Promise.resolve({ kind: "failed" });
  return new Promise((resolve) => {
    waiting.set(request.seq, resolve);
    worker.postMessage(request);
  });
}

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
function decodeShown(bytes, codePage) {
  const label = kDecoderLabels[codePage];
  if (label) return new TextDecoder(label).decode(bytes);
  if (codePage !== 0) return hexEscaped(bytes);
  return new TextDecoder("windows-1252").decode(bytes);
}

// The text of UTF-8 bytes with every byte kept (a byte order mark too);
// null when they are not UTF-8.
function utf8Text(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function plural(count, one, many) {
  return `${count.toLocaleString("en")} ${count === 1 ? one : many}`;
}

// --- The editor ------------------------------------------------------------------

// What is checked: the editor's text as UTF-8; or for a file that is not
// UTF-8, as Windows-1252, one byte for each character, so that every byte
// not edited comes back (singleByte); or under a code page of two-byte
// characters, the file's bytes as they are (read-only: the editor shows them
// decoded, and could not give them back).
let source = { name: "aliases.old", bytes: null, editable: true, singleByte: false };
let edited = false;  // the text differs from what was opened or loaded
let checkTimer = 0;
let lastCheck = null;  // { findings, summary, converts, output, codePageHint }
const readOnly = new Compartment();

const view = new EditorView({
  parent: $("editor"),
  state: EditorState.create({
    doc: "",
    extensions: [
      // Only a line feed ends a line: a carriage return stays in the text,
      // and the bytes of a CR LF file come back as they were.
      EditorState.lineSeparator.of("\n"),
      lineNumbers(), highlightSpecialChars(), history(), drawSelection(), highlightActiveLine(),
      highlightSelectionMatches(), search({ top: true }), lintGutter(),
      readOnly.of(EditorState.readOnly.of(false)),
      keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, ...lintKeymap]),
      EditorView.contentAttributes.of({ "aria-label": "The old file", spellcheck: "false" }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) {
          edited = true;
          scheduleCheck(update.transactions.some((t) => t.isUserEvent("input.type")) ? 150 : 0);
        }
        if (update.viewportChanged && lastCheck) diagnosticsSoon();
      }),
    ],
  }),
});

function setText(text, options = {}) {
  source = { name: options.name ?? source.name, bytes: null, editable: true, singleByte: Boolean(options.singleByte) };
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    effects: readOnly.reconfigure(EditorState.readOnly.of(false)),
  });
  edited = false;
  scheduleCheck(0);
}

// The bytes of the old file as the editor holds it.
async function checkedBytes() {
  if (!source.editable) return source.bytes;
  if (!source.singleByte) return new TextEncoder().encode(view.state.doc.toString());
  const answer = await ask({ kind: "bytes", text: view.state.doc.toString(), singleByte: true });
  if (answer.kind !== "bytes") throw new RangeError("the page could not make the file's bytes");
  return answer.bytes;
}

// What a request to the worker carries of the old file.
function oldFileOf(request) {
  if (source.editable) {
    request.text = view.state.doc.toString();
    request.singleByte = source.singleByte;
  } else {
    request.bytes = source.bytes;
  }
  request.codePage = Number($("code-page").value);
  request.name = source.name;
  return request;
}

// --- Checking ----------------------------------------------------------------------

function scheduleCheck(delay) {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(runCheck, delay);
}

function runCheck() {
  if (!worker) return;
  // One check at a time: a change during a check has the text checked
  // again when it ends, rather than a queue of checks behind it.
  if (pendingCheck) {
    pendingCheck.stale = true;
    return;
  }
  // The worker makes the UTF-8 bytes of the text: the page only copies it.
  const request = oldFileOf({ kind: "check", seq: ++seq });
  const size = source.editable ? request.text.length : request.bytes.length;
  pendingCheck = { seq: request.seq, started: performance.now(), size, texts: [] };
  startProgress(size, source.editable ? "characters" : "bytes");
  worker.postMessage(request);
}

function startProgress(size, unit) {
  stopProgress();
  const show = () => {
    const seconds = ((performance.now() - pendingCheck.started) / 1000).toFixed(1);
    $("progress-text").textContent = `Checking ${size.toLocaleString("en")} ${unit}… ${seconds} s`;
    $("progress").hidden = false;
  };
  progressTimer = setInterval(show, 200);
  if (size >= kBigFile) show();
}

function stopProgress() {
  clearInterval(progressTimer);
  progressTimer = 0;
  $("progress").hidden = true;
}

function cancelCheck() {
  if (!pendingCheck) return;
  pendingCheck = null;
  stopProgress();
  restartWorker();
  $("summary").textContent = "The check was cancelled; edit the text or press Check again.";
}

function failedCheck(reason) {
  lastCheck = null;
  view.dispatch(setDiagnostics(view.state, []));
  $("findings").replaceChildren();
  $("summary").textContent = `This file could not be checked here (${reason}); aliascheck checks it whatever its size.`;
  showConversion(null);
}

// --- Findings ----------------------------------------------------------------------

const kSeverities = ["error", "warning", "note"];

// The findings of a check: arrays to sort, fold and count them by, and each
// finding read from its JSON text only when it is shown, so that tens of
// thousands of them cost the page little.
class Findings {
  constructor(result, texts) {
    this.index = result.index;
    this.ids = result.ids;
    this.texts = texts;
    this.read = new Map();
    this.length = texts.length;
  }
  line(i) { return this.index.lines[i]; }
  severity(i) { return kSeverities[this.index.severities[i]]; }
  id(i) { return this.ids[this.index.ids[i]]; }
  get(i) {
    let finding = this.read.get(i);
    if (!finding) {
      finding = JSON.parse(this.texts[i]);
      this.read.set(i, finding);
    }
    return finding;
  }
  anyFix() { return this.index.fixes.includes(1); }
  firstError() {
    const i = this.index.severities.indexOf(0);
    return i < 0 ? null : this.get(i);
  }
}

const filters = { severity: "all", id: "", unfolded: new Set() };
let selected = 0;  // index into the items shown

// A finding's place in the editor's text: its line and UTF-16 column.
function offsetOf(line, u16) {
  const doc = view.state.doc;
  if (!line || line > doc.lines) return doc.length;
  const l = doc.line(line);
  return Math.min(l.from + Math.max(u16 - 1, 0), l.to);
}

function fixChanges(finding) {
  return finding.fix.map((r) => ({ from: offsetOf(r.line, r.u16), to: offsetOf(r.line, r.endU16), insert: r.text }));
}

function fixLabel(finding) {
  return finding.fix.length === 1 ? `Fix: write '${finding.fix[0].text}'`
    : `Fix: write ${finding.fix.map((r) => `'${r.text}'`).join(", ")}`;
}

function applyFix(finding) {
  if (!source.editable || !finding.fix) return;
  view.dispatch({ changes: fixChanges(finding), userEvent: "input.fix" });
  view.focus();
}

function describe(finding, into, long) {
  into.append(element("span", `severity severity-${finding.severity}`, finding.severity));
  if (finding.id) into.append(" ", element("span", "id", `[${finding.id}]`));
  into.append(" ", finding.message);
  if (!long) return;
  if (finding.notes.length > 0) {
    const notes = element("ul", "notes");
    for (const n of finding.notes) notes.append(element("li", "", `note (line ${n.line}, column ${n.column}): ${n.message}`));
    into.append(notes);
  }
}

// The editor gets the findings of the lines it draws and a few around them:
// tens of thousands at once would hold the page up.
function showDiagnostics() {
  const { findings } = lastCheck;
  const doc = view.state.doc;
  const { from, to } = view.viewport;
  const first = Math.max(doc.lineAt(from).number - kMargin, 1);
  const last = doc.lineAt(to).number + kMargin;
  const diagnostics = [];
  // Findings are in the order of lines: find the first shown by halving.
  let lo = 0, hi = findings.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (findings.line(mid) < first) lo = mid + 1; else hi = mid;
  }
  for (let i = lo; i < findings.length && findings.line(i) <= last && diagnostics.length < kInEditor; ++i) {
    diagnostics.push(diagnosticOf(findings.get(i)));
  }
  // Findings of the whole file, at no line, stand at its end.
  for (let i = findings.index.lines.indexOf(0); i !== -1 && diagnostics.length < kInEditor;
    i = findings.index.lines.indexOf(0, i + 1)) {
    diagnostics.push(diagnosticOf(findings.get(i)));
  }
  view.dispatch(setDiagnostics(view.state, diagnostics));
}

// Scrolling asks for the findings in sight once it pauses.
let diagnosticsTimer = 0;
function diagnosticsSoon() {
  clearTimeout(diagnosticsTimer);
  diagnosticsTimer = setTimeout(() => lastCheck && showDiagnostics(), 50);
}

function diagnosticOf(finding) {
  let from = offsetOf(finding.line, finding.u16);
  let to = finding.endLine === finding.line ? offsetOf(finding.line, finding.endU16) : from;
  if (to < from) to = from;
  const diagnostic = {
    from, to,
    severity: finding.severity === "error" ? "error" : finding.severity === "warning" ? "warning" : "info",
    source: finding.id || undefined,
    message: finding.message,
    renderMessage: () => {
      const box = element("div", "diagnostic");
      describe(finding, box, true);
      if (finding.id) {
        const explain = element("button", "link", `Explain ${finding.id}`);
        explain.type = "button";
        explain.addEventListener("click", () => showExplanation(finding.id));
        box.append(" ", explain);
      }
      return box;
    },
  };
  if (finding.fix && source.editable) {
    diagnostic.actions = [{ name: fixLabel(finding), apply: () => applyFix(finding) }];
  }
  return diagnostic;
}

// The list: one item per finding shown, errors first, then in the order of
// lines; the repeats of an ID past the first ten folded into one item with
// their count.
function listItems() {
  const { findings } = lastCheck;
  const items = [];
  const seen = new Map();
  const folded = new Map();
  const add = (i) => {
    const id = findings.id(i);
    const count = (seen.get(id) ?? 0) + 1;
    seen.set(id, count);
    if (count > kShownPerId && id && !filters.unfolded.has(id)) {
      let item = folded.get(id);
      if (!item) {
        item = { folded: id, severity: findings.severity(i), count: 0 };
        folded.set(id, item);
        items.push(item);
      }
      item.count++;
    } else {
      items.push({ index: i });
    }
  };
  for (const errors of [true, false]) {
    for (let i = 0; i < findings.length; ++i) {
      const severity = findings.severity(i);
      if ((severity === "error") !== errors) continue;
      if (filters.severity !== "all" && severity !== filters.severity) continue;
      if (filters.id && findings.id(i) !== filters.id) continue;
      add(i);
    }
  }
  return items;
}

let listed = [];  // the items of the list, as listItems made them

function showList() {
  const list = $("findings");
  list.replaceChildren();
  const items = listItems();
  listed = items;
  const shown = items.slice(0, kListed);
  selected = Math.min(selected, Math.max(shown.length - 1, 0));
  shown.forEach((item, index) => {
    const li = element("li");
    li.tabIndex = index === selected ? 0 : -1;
    li.setAttribute("role", "option");
    if (item.folded) {
      li.dataset.line = 0;
      li.dataset.id = item.folded;
      li.dataset.severity = item.severity;
      li.dataset.count = item.count;
      li.className = "folded";
      li.textContent = `${item.count} more '${item.folded}' - show`;
      li.addEventListener("click", () => unfold(item.folded));
    } else {
      const f = lastCheck.findings.get(item.index);
      li.dataset.line = f.line ?? 0;
      li.dataset.id = f.id ?? "";
      li.dataset.severity = f.severity;
      if (f.line) li.append(element("span", "place", `${f.line}:${f.column}`), " ");
      describe(f, li, false);
      li.addEventListener("click", () => {
        select(index);
        goTo(f);
      });
    }
    list.append(li);
  });
  list.setAttribute("role", "listbox");
  const more = items.length - shown.length;
  $("findings-more").hidden = more <= 0;
  $("findings-more").textContent = more > 0 ? `${plural(more, "more item is", "more items are")} not listed; choose a severity or an ID to see them` : "";
  showDetail();
}

function unfold(id) {
  filters.unfolded.add(id);
  showList();
  $("findings").children[selected]?.focus();
}

function shownFinding() {
  const li = $("findings").children[selected];
  if (!li || li.classList.contains("folded")) return null;
  const item = listed[selected];
  return item && item.index !== undefined ? lastCheck.findings.get(item.index) : null;
}

function select(index) {
  const items = $("findings").children;
  if (items.length === 0) return;
  index = Math.max(0, Math.min(index, items.length - 1));
  if (items[selected]) items[selected].tabIndex = -1;
  selected = index;
  items[selected].tabIndex = 0;
  items[selected].focus();
  showDetail();
}

// The chosen finding in full, with its fix and its explanation.
function showDetail() {
  const detail = $("detail");
  detail.replaceChildren();
  const finding = lastCheck && shownFinding();
  if (!finding) return;
  const box = element("div", "diagnostic");
  describe(finding, box, true);
  detail.append(box);
  const buttons = element("p", "buttons");
  if (finding.fix && source.editable) {
    const fix = element("button", "", fixLabel(finding));
    fix.type = "button";
    fix.id = "fix-selected";
    fix.addEventListener("click", () => applyFix(finding));
    buttons.append(fix);
  }
  if (finding.id) {
    const explain = element("button", "", `Explain ${finding.id}`);
    explain.type = "button";
    explain.addEventListener("click", () => showExplanation(finding.id));
    buttons.append(explain);
  }
  detail.append(buttons, element("pre", "explanation code"));
}

function goTo(finding) {
  if (!finding.line) return;
  const from = offsetOf(finding.line, finding.u16);
  view.dispatch({ selection: { anchor: from }, effects: EditorView.scrollIntoView(from, { y: "center" }) });
  view.focus();
}

async function showExplanation(id) {
  const answer = await ask({ kind: "explain", id });
  let box = $("detail").querySelector(".explanation");
  if (!box) {
    box = element("pre", "explanation code");
    $("detail").append(box);
  }
  box.textContent = answer.text ?? "";
  box.hidden = false;
  box.scrollIntoView({ block: "nearest" });
}

$("findings").addEventListener("keydown", (event) => {
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10 };
  if (event.key in moves) {
    select(selected + moves[event.key]);
  } else if (event.key === "Home") {
    select(0);
  } else if (event.key === "End") {
    select($("findings").children.length - 1);
  } else if (event.key === "Enter" || event.key === " ") {
    $("findings").children[selected]?.click();
  } else {
    return;
  }
  event.preventDefault();
});

function fillIdFilter(findings) {
  const counts = new Map();
  for (let i = 0; i < findings.length; ++i) {
    const id = findings.id(i);
    if (id) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  const select = $("filter-id");
  const chosen = select.value;
  select.replaceChildren(new Option("every ID", ""));
  for (const [id, count] of [...counts].sort()) select.append(new Option(`${id} (${count})`, id));
  select.value = counts.has(chosen) ? chosen : "";
  filters.id = select.value;
}

// The summary line as aliascheck writes it, its counts links to the list.
function showSummary(summary) {
  const box = $("summary");
  box.replaceChildren();
  let at = 0;
  for (const match of summary.matchAll(/\d+ (error|warning)s?/g)) {
    box.append(summary.slice(at, match.index));
    const link = element("a", "", match[0]);
    link.href = "#findings";
    const severity = match[1];
    link.addEventListener("click", (event) => {
      event.preventDefault();
      $("filter-severity").value = severity;
      filters.severity = severity;
      selected = 0;
      showList();
      $("findings").children[0]?.focus();
    });
    box.append(link);
    at = match.index + match[0].length;
  }
  box.append(summary.slice(at));
}

// Lets the page paint and take input between the steps of showing a check.
const yieldToPage = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

async function showCheck(result, elapsed) {
  const codePage = Number($("code-page").value);
  lastCheck = result;
  lastCheck.elapsed = elapsed;
  // Each step in a task of its own, so that none holds the page up long;
  // the summary comes last, when all it sums up is shown.
  const steps = [
    () => {
      fillIdFilter(result.findings);
      const fixes = result.findings.anyFix();
      $("fix-all").disabled = !source.editable || !fixes;
      $("save-patch").disabled = !fixes;
    },
    showList,
    showDiagnostics,
    () => showConversion(result, codePage),
    () => showCodePageHint(result.codePageHint, codePage),
  ];
  const big = result.findings.length > 2000 || result.output.length > 100000;
  for (const step of steps) {
    step();
    if (!big) continue;
    await yieldToPage();
    if (lastCheck !== result) return;
  }
  showSummary(result.summary);
  document.body.dataset.checked = String(result.seq);
}

// --- The new file ------------------------------------------------------------------

let newFile = null;

function showConversion(result, codePage) {
  newFile = result && result.converts ? result.output : null;
  $("save").disabled = newFile === null;
  $("copy-new").disabled = newFile === null;
  const newText = newFile ? (utf8Text(newFile) ?? decodeShown(newFile, codePage)) : "";
  let cut = -1;
  for (let line = 0; line < kShownNewLines && (cut = newText.indexOf("\n", cut + 1)) !== -1;) ++line;
  const shown = cut === -1 ? newText : newText.slice(0, cut + 1);
  $("new-text").textContent = shown;
  $("new-text-more").hidden = shown.length === newText.length;
  $("new-text-more").textContent = shown.length === newText.length ? ""
    : `The first ${plural(kShownNewLines, "line", "lines")} are shown; Save and Copy take the whole file.`;
  $("failure").hidden = !result || result.converts;
  const message = result && !result.converts ? result.output : null;
  $("message").textContent = message ? (utf8Text(message) ?? decodeShown(message, codePage)) : "";
  // The error that explains the message.
  const why = $("failure-finding");
  why.replaceChildren();
  const error = result && !result.converts && result.findings.firstError();
  if (error) {
    const link = element("a", "", `the error at line ${error.line}${error.id ? ` [${error.id}]` : ""}`);
    link.href = "#editor";
    link.addEventListener("click", (event) => {
      event.preventDefault();
      // Its item in the list is chosen too, with its detail.
      const at = listed.findIndex((item) => item.index !== undefined && lastCheck.findings.get(item.index) === error);
      if (at !== -1) {
        select(at);
        $("findings").children[at].scrollIntoView({ block: "nearest" });
      }
      goTo(error);
    });
    why.append("It comes from ", link, `: ${error.message}`);
  }
}

function showCodePageHint(message, codePage) {
  const hint = $("code-page-hint");
  hint.replaceChildren();
  hint.hidden = true;
  if (codePage !== 0) return;
  if (!message) return;
  const named = Object.keys(kCodePageNames).find((cp) => message.includes(cp));
  if (!named) return;
  const use = element("button", "", `Read it as ${kCodePageNames[named]} (code page ${named})`);
  use.type = "button";
  use.addEventListener("click", () => {
    $("code-page").value = named;
    $("code-page").dispatchEvent(new Event("change"));
  });
  hint.append(`The file reads as ${kCodePageNames[named]}: choose code page ${named} above. `, use);
  hint.hidden = false;
}

// --- Fix all: the patch the checker writes, applied ----------------------------------

// The lines of text, each with its line feed.
function linesOf(text) {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

// The changes a unified diff of the checker makes: each hunk keeps its line
// count, and a removed line is followed by the line that replaces it.
function patchChanges(patch) {
  const changes = [];
  let line = 0;
  let removed = 0;
  for (const row of linesOf(patch)) {
    const hunk = /^@@ -(\d+),?\d* \+/.exec(row);
    if (hunk) {
      line = Number(hunk[1]);
    } else if (row.startsWith("---") || row.startsWith("+++") || row.startsWith("\\")) {
      continue;
    } else if (row[0] === " ") {
      ++line;
    } else if (row[0] === "-") {
      removed = line++;
    } else if (row[0] === "+") {
      const l = view.state.doc.line(removed);
      changes.push({ from: l.from, to: l.to, insert: row.slice(1).replace(/\n$/, "") });
    }
  }
  return changes;
}

async function fixAll() {
  if (!source.editable) return;
  const request = oldFileOf({ kind: "diff" });
  const answer = await ask(request);
  if (answer.kind !== "diff" || view.state.doc.toString() !== request.text) return;
  const patch = new TextDecoder(source.singleByte ? "windows-1252" : "utf-8").decode(answer.patch);
  if (!answer.fixes) return;
  view.dispatch({ changes: patchChanges(patch), userEvent: "input.fix" });
}

async function savePatch() {
  const answer = await ask(oldFileOf({ kind: "diff" }));
  if (answer.kind === "diff" && answer.fixes) download(answer.patch, `${source.name}.patch`);
}

// --- Out -------------------------------------------------------------------------------

function download(bytes, name) {
  const link = element("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The new file byte for byte, carriage returns kept, under the name given.
function save() {
  if (newFile) download(newFile, $("new-name").value.trim() || "aliases.new");
}

async function copy(text, button) {
  try {
    await navigator.clipboard.writeText(text);
    button.dataset.copied = "true";
    const label = button.textContent;
    button.textContent = "Copied";
    setTimeout(() => (button.textContent = label), 1500);
  } catch {
    button.textContent = "Copying is not allowed here";
  }
}

// --- In ----------------------------------------------------------------------------------

function newName(oldName) {
  const base = oldName.replace(/\.[^.]*$/, "");
  return base && base !== oldName ? `${base}.new` : `${oldName}.new`;
}

async function openFile(file) {
  if (edited && !confirm(`Replace the edited text with ${file.name}? Undo brings the text back.`)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  $("new-name").value = newName(file.name);
  showBytes(file.name, bytes);
  edited = false;
}

// The old file's bytes in the editor: as UTF-8 when they are, else one
// character for each byte, or read-only under a code page of two-byte
// characters.
function showBytes(name, bytes) {
  const text = utf8Text(bytes);
  const size = plural(bytes.length, "byte", "bytes");
  if (text !== null) {
    setText(text, { name });
    $("source").textContent = `Checking ${name} (${size}); edit it below.`;
  } else if (Number($("code-page").value) === 0) {
    setText(new TextDecoder("windows-1252").decode(bytes), { name, singleByte: true });
    $("source").textContent = `${name} (${size}) is not UTF-8: it is shown as Windows-1252, one character` +
      " for each byte, and every byte you do not edit is saved as it was.";
  } else {
    source = { name, bytes, editable: false, singleByte: false };
    showReadOnly();
    $("source").textContent = `${name} (${size}) is not UTF-8: under a code page of two-byte characters it` +
      " is shown read-only and checked as it is on the disk, so that every byte is kept; save its fixes as" +
      " a patch to apply to the file, or choose no code page to edit it.";
  }
}

async function codePageChanged() {
  if (source.editable && !source.singleByte) {
    scheduleCheck(0);
    return;
  }
  // A file that is not UTF-8 is shown anew for the code page.
  const keptEdited = edited;
  showBytes(source.name, await checkedBytes());
  edited = keptEdited;
}

function showReadOnly() {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: decodeShown(source.bytes, Number($("code-page").value)) },
    effects: readOnly.reconfigure(EditorState.readOnly.of(true)),
  });
  edited = false;
  scheduleCheck(0);
}

function loadExample() {
  if (edited && !confirm("Replace the edited text with the example? Undo brings the text back.")) return;
  setText(kExample, { name: "aliases.old" });
  $("new-name").value = "aliases.new";
  $("source").textContent = "An example: fix its findings with a click, or open your own file.";
}

$("old-file").addEventListener("change", (event) => {
  if (event.target.files.length > 0) openFile(event.target.files[0]);
  event.target.value = "";
});
$("code-page").addEventListener("change", codePageChanged);
$("save").addEventListener("click", save);
$("copy-new").addEventListener("click", (e) => copy(newFile ? new TextDecoder().decode(newFile) : "", e.target));
$("copy-old").addEventListener("click", (e) => copy(view.state.doc.toString(), e.target));
$("save-old").addEventListener("click", async () => download(await checkedBytes(), source.name));
$("save-patch").addEventListener("click", savePatch);
$("fix-all").addEventListener("click", fixAll);
$("undo").addEventListener("click", () => undo(view));
$("cancel").addEventListener("click", cancelCheck);
$("load-example").addEventListener("click", loadExample);
$("filter-severity").addEventListener("change", (e) => {
  filters.severity = e.target.value;
  selected = 0;
  if (lastCheck) showList();
});
$("filter-id").addEventListener("change", (e) => {
  filters.id = e.target.value;
  selected = 0;
  if (lastCheck) showList();
});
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

// For scripts: the editor's text.
window.aliasPage = {
  setText: (text, name) => setText(text, { name: name ?? "aliases.old" }),
  getText: () => view.state.doc.toString(),
  // Milliseconds of the last check shown: in the worker, and from the
  // request to the results.
  timing: () => (lastCheck ? { worker: lastCheck.ms, total: lastCheck.elapsed } : null),
  view,
};

startWorker();
loadExample();
