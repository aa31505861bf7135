// The page: an editor of the old file, whose findings the module (in a
// worker) gives as the user types, and the new file it converts to. Every
// rule of the formats is the module's; the page shows, fixes and saves.
// This entry wires the parts together: editor.js, findings_list.js,
// files.js and worker_client.js, with text.js beneath them all.
import { undo } from "@codemirror/commands";
import { $ } from "./text.js";
import { startWorker, cancelCheck } from "./worker_client.js";
import { source, view, setText, checkedBytes, fixAll } from "./editor.js";
import { lastCheck, filters, setSelected, showList } from "./findings_list.js";
import { newFile, save, copy, download, savePatch, openFile, codePageChanged, loadExample } from "./files.js";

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
  setSelected(0);
  if (lastCheck) showList();
});
$("filter-id").addEventListener("change", (e) => {
  filters.id = e.target.value;
  setSelected(0);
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
