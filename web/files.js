// The files: the new file shown, saved and copied; the old file opened or
// dropped, read under a code page, and saved; the names they are saved under.
import kExample from "./example.old";
import { $, element, plural, decodeShown, utf8Text, kCodePageNames } from "./text.js";
import { source, setSource, edited, setEdited, setText, checkedBytes, oldFileOf, showReadOnly, goTo } from "./editor.js";
import { ask, scheduleCheck } from "./worker_client.js";
import { lastCheck, listed, select } from "./findings_list.js";

// Lines of the new file shown at most: a long text held up the page while
// the browser laid it out. Save and Copy take the whole file.
const kShownNewLines = 500;

// --- The new file ------------------------------------------------------------------

export let newFile = null;

export function showConversion(result, codePage) {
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

export function showCodePageHint(message, codePage) {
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

// --- Out -------------------------------------------------------------------------------

// Fix all's patch, saved as a file.
export async function savePatch() {
  const answer = await ask(oldFileOf({ kind: "diff" }));
  if (answer.kind === "diff" && answer.fixes) download(answer.patch, `${source.name}.patch`);
}

export function download(bytes, name) {
  const link = element("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The new file byte for byte, carriage returns kept, under the name given.
export function save() {
  if (newFile) download(newFile, $("new-name").value.trim() || "aliases.new");
}

export async function copy(text, button) {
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

export async function openFile(file) {
  if (edited && !confirm(`Replace the edited text with ${file.name}? Undo brings the text back.`)) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  $("new-name").value = newName(file.name);
  showBytes(file.name, bytes);
  setEdited(false);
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
    setSource({ name, bytes, editable: false, singleByte: false });
    showReadOnly();
    $("source").textContent = `${name} (${size}) is not UTF-8: under a code page of two-byte characters it` +
      " is shown read-only and checked as it is on the disk, so that every byte is kept; save its fixes as" +
      " a patch to apply to the file, or choose no code page to edit it.";
  }
}

export async function codePageChanged() {
  if (source.editable && !source.singleByte) {
    scheduleCheck(0);
    return;
  }
  // A file that is not UTF-8 is shown anew for the code page.
  const keptEdited = edited;
  showBytes(source.name, await checkedBytes());
  setEdited(keptEdited);
}

export function loadExample() {
  if (edited && !confirm("Replace the edited text with the example? Undo brings the text back.")) return;
  setText(kExample, { name: "aliases.old" });
  $("new-name").value = "aliases.new";
  $("source").textContent = "An example: fix its findings with a click, or open your own file.";
}
