// The findings of a check: the list with its filters and folds, the chosen
// finding in full, the summary line; and a check's results shown.
import { setDiagnostics } from "@codemirror/lint";
import { $, element, plural } from "./text.js";
import { view, source, fixLabel, applyFix, goTo, showDiagnostics } from "./editor.js";
import { ask } from "./worker_client.js";
import { showConversion, showCodePageHint } from "./files.js";

// Findings of one ID shown before the rest are folded, as aliascheck does.
const kShownPerId = 10;
// Items in the list at most; the filters reach the others.
const kListed = 500;

export let lastCheck = null;  // { findings, summary, converts, output, codePageHint }

// --- Findings ----------------------------------------------------------------------

const kSeverities = ["error", "warning", "note"];

// The findings of a check: arrays to sort, fold and count them by, and each
// finding read from its JSON text only when it is shown, so that tens of
// thousands of them cost the page little.
export class Findings {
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

export const filters = { severity: "all", id: "", unfolded: new Set() };
let selected = 0;  // index into the items shown

// The filters' controls choose the first item anew.
export function setSelected(index) {
  selected = index;
}

export function describe(finding, into, long) {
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

export let listed = [];  // the items of the list, as listItems made them

export function showList() {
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

export function select(index) {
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

export async function showExplanation(id) {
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

export async function showCheck(result, elapsed) {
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

export function failedCheck(reason) {
  lastCheck = null;
  view.dispatch(setDiagnostics(view.state, []));
  $("findings").replaceChildren();
  $("summary").textContent = `This file could not be checked here (${reason}); aliascheck checks it whatever its size.`;
  showConversion(null);
}
