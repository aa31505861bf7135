// The editor of the old file (CodeMirror): its text, the findings it shows
// at their places, and the fixes it applies.
import { EditorState, Compartment } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightSpecialChars, drawSelection, highlightActiveLine,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { setDiagnostics, lintGutter, lintKeymap } from "@codemirror/lint";
import { search, searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { $, element, decodeShown } from "./text.js";
import { ask, scheduleCheck } from "./worker_client.js";
import { lastCheck, describe, showExplanation } from "./findings_list.js";

// Findings handed to the editor at most: those of the lines it shows.
const kInEditor = 1000;
// Lines around those the editor draws (a screenful beyond those in sight)
// whose findings it gets too.
const kMargin = 10;

// --- The editor ------------------------------------------------------------------

// What is checked: the editor's text as UTF-8; or for a file that is not
// UTF-8, as Windows-1252, one byte for each character, so that every byte
// not edited comes back (singleByte); or under a code page of two-byte
// characters, the file's bytes as they are (read-only: the editor shows them
// decoded, and could not give them back).
export let source = { name: "aliases.old", bytes: null, editable: true, singleByte: false };
export let edited = false;  // the text differs from what was opened or loaded
// The other parts set them through these: an import cannot be assigned.
export function setSource(value) {
  source = value;
}
export function setEdited(value) {
  edited = value;
}

const readOnly = new Compartment();

export const view = new EditorView({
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

export function setText(text, options = {}) {
  source = { name: options.name ?? source.name, bytes: null, editable: true, singleByte: Boolean(options.singleByte) };
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    effects: readOnly.reconfigure(EditorState.readOnly.of(false)),
  });
  edited = false;
  scheduleCheck(0);
}

// The bytes of the old file as the editor holds it.
export async function checkedBytes() {
  if (!source.editable) return source.bytes;
  if (!source.singleByte) return new TextEncoder().encode(view.state.doc.toString());
  const answer = await ask({ kind: "bytes", text: view.state.doc.toString(), singleByte: true });
  if (answer.kind !== "bytes") throw new RangeError("the page could not make the file's bytes");
  return answer.bytes;
}

// What a request to the worker carries of the old file.
export function oldFileOf(request) {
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

export function showReadOnly() {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: decodeShown(source.bytes, Number($("code-page").value)) },
    effects: readOnly.reconfigure(EditorState.readOnly.of(true)),
  });
  edited = false;
  scheduleCheck(0);
}

// --- Findings at their places ---------------------------------------------------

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

export function fixLabel(finding) {
  return finding.fix.length === 1 ? `Fix: write '${finding.fix[0].text}'`
    : `Fix: write ${finding.fix.map((r) => `'${r.text}'`).join(", ")}`;
}

export function applyFix(finding) {
  if (!source.editable || !finding.fix) return;
  view.dispatch({ changes: fixChanges(finding), userEvent: "input.fix" });
  view.focus();
}

// The editor gets the findings of the lines it draws and a few around them:
// tens of thousands at once would hold the page up.
export function showDiagnostics() {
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

export function goTo(finding) {
  if (!finding.line) return;
  const from = offsetOf(finding.line, finding.u16);
  view.dispatch({ selection: { anchor: from }, effects: EditorView.scrollIntoView(from, { y: "center" }) });
  view.focus();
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

export async function fixAll() {
  if (!source.editable) return;
  const request = oldFileOf({ kind: "diff" });
  const answer = await ask(request);
  if (answer.kind !== "diff" || view.state.doc.toString() !== request.text) return;
  const patch = new TextDecoder(source.singleByte ? "windows-1252" : "utf-8").decode(answer.patch);
  if (!answer.fixes) return;
  view.dispatch({ changes: patchChanges(patch), userEvent: "input.fix" });
}
