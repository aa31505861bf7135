// The worker's protocol: the requests to the module, which runs in a worker,
// their answers, and the checks of the old file as it changes.
import { $ } from "./text.js";
import { source, oldFileOf } from "./editor.js";
import { Findings, showCheck, failedCheck } from "./findings_list.js";

// Files from this size get the progress line at once.
const kBigFile = 200000;

// --- The worker --------------------------------------------------------------

let worker = null;
let seq = 0;
const waiting = new Map();  // seq -> resolve of a request other than a check
let pendingCheck = null;    // { seq, started, bytes }
let progressTimer = 0;

export function startWorker() {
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

export function ask(request) {
  request.seq = ++seq;
  if (!worker) return Promise.resolve({ kind: "failed" });
  return new Promise((resolve) => {
    waiting.set(request.seq, resolve);
    worker.postMessage(request);
  });
}

// --- Checking ----------------------------------------------------------------------

let checkTimer = 0;
export function scheduleCheck(delay) {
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

export function cancelCheck() {
  if (!pendingCheck) return;
  pendingCheck = null;
  stopProgress();
  restartWorker();
  $("summary").textContent = "The check was cancelled; edit the text or press Check again.";
}
