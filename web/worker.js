"use strict";
// The page's worker: runs the checker and the converter (the module above
// this script) away from the page, so that typing never waits for a check.
// Requests: { kind: "check" | "diff" | "explain", seq, ... }, the old file
// as bytes or as text (sent as UTF-8); each answer carries the seq of its
// request.

const modulePromise = createAliasconvModule();
// Findings sent to the page in one message at most.
const kPart = 2000;

function callModule(module, fn, bytes, codePage, name) {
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
    return [status, lastResult(module)];
  } finally {
    module._free(data);
    module._free(namePointer);
  }
}

function lastResult(module) {
  const result = module._aliasconv_result();
  return module.HEAPU8.slice(result, result + module._aliasconv_result_size());
}

const utf8 = new TextDecoder();

// A file that is not UTF-8 is edited as Windows-1252, one character for
// each byte: every byte comes back as it was, and a typed character that
// has no byte there goes as UTF-8.
const kSingleByte = new TextDecoder("windows-1252").decode(Uint8Array.from({ length: 256 }, (_, i) => i));
const kByteOf = new Map([...kSingleByte].map((c, i) => [c.charCodeAt(0), i]));

function singleByteBytes(text) {
  const out = new Uint8Array(text.length * 3);
  let size = 0;
  for (let i = 0; i < text.length; ++i) {
    const byte = kByteOf.get(text.charCodeAt(i));
    if (byte !== undefined) {
      out[size++] = byte;
    } else {
      const cp = text.codePointAt(i);
      const utf8 = new TextEncoder().encode(String.fromCodePoint(cp));
      out.set(utf8, size);
      size += utf8.length;
      if (cp > 0xffff) ++i;
    }
  }
  return out.slice(0, size);
}

// What the page needs of a finding, with its place as columns of the
// editor's text: UTF-16 columns, or byte columns when a byte is a character.
function compact(f, singleByte) {
  const out = {
    line: f.line ?? 0, column: f.column ?? 0, endColumn: f.endColumn ?? 0,
    u16: (singleByte ? f.column : f.utf16Column) ?? 1, endU16: (singleByte ? f.endColumn : f.endUtf16Column) ?? 1,
    endLine: f.endLine ?? f.line ?? 0,
    severity: f.severity, id: f.id ?? "", message: f.message,
    notes: (f.notes ?? []).map((n) => ({ line: n.line, column: n.column, u16: n.utf16Column ?? n.column, message: n.message })),
  };
  out.fixable = Boolean(f.fix);
  // A fix's text shows a byte that is not UTF-8 as "\xNN", which a single
  // byte file cannot take back: such a fix comes with Fix all alone.
  if (f.fix && !(singleByte && f.fix.replacements.some((r) => r.text.includes("\\x")))) {
    out.fix = f.fix.replacements.map((r) => ({
      line: r.line, column: r.column, endColumn: r.endColumn,
      u16: singleByte ? r.column : r.utf16Column, endU16: singleByte ? r.endColumn : r.endUtf16Column, text: r.text,
    }));
  }
  return out;
}

const kSeverities = ["error", "warning", "note"];

function check(module, { bytes, codePage, name, singleByte }) {
  const [, json] = callModule(module, module._aliasconv_check, bytes, codePage, name);
  module._aliasconv_summary();
  const summary = utf8.decode(lastResult(module));
  const findings = JSON.parse(utf8.decode(json)).files[0].findings.map((f) => compact(f, singleByte));
  const [status, converted] = callModule(module, module._aliasconv_convert, bytes, codePage, name);
  // What the page sorts, folds and counts by, in arrays; each finding in
  // full as its own JSON text, which the page reads only when it shows it.
  const ids = [];
  const idIndex = new Map();
  const index = {
    lines: new Int32Array(findings.length),
    severities: new Uint8Array(findings.length),
    ids: new Uint16Array(findings.length),
    fixes: new Uint8Array(findings.length),
  };
  findings.forEach((f, i) => {
    if (!idIndex.has(f.id)) {
      idIndex.set(f.id, ids.length);
      ids.push(f.id);
    }
    index.lines[i] = f.line;
    index.severities[i] = Math.max(kSeverities.indexOf(f.severity), 0);
    index.ids[i] = idIndex.get(f.id);
    index.fixes[i] = f.fixable ? 1 : 0;
  });
  const codePageHint = findings.find((f) => f.id === "code-page")?.message ?? "";
  return {
    summary, ids, index, codePageHint, texts: findings.map((f) => JSON.stringify(f)),
    converts: status === 1, output: converted,
  };
}

function textOf(module, fn, arg) {
  const bytes = new TextEncoder().encode(arg + "\0");
  const pointer = module._malloc(bytes.length);
  try {
    module.HEAPU8.set(bytes, pointer);
    const status = fn(pointer);
    return [status, utf8.decode(lastResult(module))];
  } finally {
    module._free(pointer);
  }
}

self.onmessage = async ({ data: request }) => {
  let module;
  try {
    module = await modulePromise;
  } catch {
    self.postMessage({ kind: "failed", seq: request.seq, reason: "this browser runs no WebAssembly" });
    return;
  }
  const started = performance.now();
  try {
    let answer;
    if (request.text !== undefined) {
      request.bytes = request.singleByte ? singleByteBytes(request.text) : new TextEncoder().encode(request.text);
    }
    if (request.kind === "check") {
      answer = check(module, request);
      // The texts in parts: the page takes each in a task of its own.
      const texts = answer.texts;
      for (let at = 0; at < texts.length; at += kPart) {
        self.postMessage({ kind: "findings", seq: request.seq, texts: texts.slice(at, at + kPart) });
      }
      delete answer.texts;
      const { index } = answer;
      self.postMessage({ kind: "checked", seq: request.seq, ms: performance.now() - started, ...answer },
        [answer.output.buffer, index.lines.buffer, index.severities.buffer, index.ids.buffer, index.fixes.buffer]);
      return;
    }
    if (request.kind === "diff") {
      const [status, patch] = callModule(module, module._aliasconv_diff, request.bytes, request.codePage, request.name);
      answer = { patch, fixes: status === 1 };
    } else if (request.kind === "bytes") {
      answer = { bytes: request.bytes };
    } else if (request.kind === "explain") {
      const [status, text] = textOf(module, module._aliasconv_explain, request.id);
      answer = { id: request.id, text: status === 1 ? text : "" };
    }
    self.postMessage({ kind: request.kind, seq: request.seq, ...answer });
  } catch (error) {
    // The module stops for good when its memory runs out: the page starts
    // a new worker for the next request.
    const reason = error instanceof RangeError ? error.message : "the page ran out of memory";
    self.postMessage({ kind: "failed", seq: request.seq, reason });
  }
};
modulePromise.then(() => self.postMessage({ kind: "ready" }), () => self.postMessage({ kind: "failed", seq: -1, reason: "this browser runs no WebAssembly" }));
