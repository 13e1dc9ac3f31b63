// What the editor, image editor and block pages share: the App object of the program, the shared
// text slots it keeps for them, the commands they send, and the language of their words.

// A slot holds 32768 bytes: a UTF-16 text of at most this many code units and its ending zero. The
// program refuses a longer text whole, so a page checks before it writes.
export const SLOT_MAX_LENGTH = 16383;

// The program's object, or null when the page is opened in a plain browser.
export function app() {
  return typeof window.App === "object" && window.App !== null ? window.App : null;
}

// "Korean" or "English": the "language" key of the address when there is one, else the browser's.
export function pageLanguage() {
  const asked = (new URLSearchParams(location.search).get("language") || "").toLowerCase();
  if (asked) return asked.startsWith("ko") ? "Korean" : "English";
  return (navigator.language || "").toLowerCase().startsWith("ko") ? "Korean" : "English";
}

// Picks the words of the page's language from { English: {...}, Korean: {...} }.
export function wordsFor(table, language) {
  return table[language] || table.English;
}

// Reads a slot; empty outside the program.
export function readSlot(name) {
  const a = app();
  if (!a) return "";
  const text = a.GetString(name);
  return typeof text === "string" ? text : "";
}

// Writes a slot and reads it back: "ok", "too-long" (the slot keeps its old text), "no-app" or
// "failed" (the program did not keep it).
export function writeSlot(name, text) {
  const a = app();
  if (!a) return "no-app";
  if (text.length > SLOT_MAX_LENGTH) return "too-long";
  a.SetString(name, text);
  return readSlot(name) === text ? "ok" : "failed";
}

// Sends a command to the program: items name=value joined by "/". A value cannot carry "/" itself;
// the program turns "\\" back into "/".
export function sendCommand(items) {
  const a = app();
  if (!a) return false;
  a.run_cmd(Object.entries(items).map(([name, value]) => `${name}=${String(value).replaceAll("/", "\\")}`).join("/"));
  return true;
}

// Shows a short message in the page's message bar; kind is "info", "warn" or "error". A message
// of kind "warn" or "error" stays until the next one; "info" fades after a few seconds.
let messageTimer = 0;
export function showMessage(bar, text, kind = "info") {
  clearTimeout(messageTimer);
  bar.textContent = text;
  bar.className = `message-bar shown ${kind}`;
  if (kind === "info") messageTimer = setTimeout(() => bar.classList.remove("shown"), 4000);
}

export function hideMessage(bar) {
  clearTimeout(messageTimer);
  bar.className = "message-bar";
}
