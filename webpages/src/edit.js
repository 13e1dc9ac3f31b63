// The code editor page: the student's Python program in CodeMirror, kept in the program's slots
// "editor.filename" and "editor.text". The window opens and saves files and uploads to the board
// on the page's requests, and calls save_text() when it closes.

import { EditorView, basicSetup } from "codemirror";
import { EditorState } from "@codemirror/state";
import { python } from "@codemirror/lang-python";
import { indentUnit } from "@codemirror/language";
import { undo, redo } from "@codemirror/commands";
import { openSearchPanel } from "@codemirror/search";
import {
  SLOT_MAX_LENGTH, app, pageLanguage, wordsFor, readSlot, writeSlot, sendCommand, showMessage, hideMessage,
} from "./pagekit.js";

const WORDS = {
  English: {
    title: "Code Editor",
    untitled: "New program",
    open: "Open", save: "Save", upload: "Send to board", run: "Run",
    undo: "Undo", redo: "Redo", search: "Find",
    noApp: "Open this page in OrvexCode to open, save and run programs.",
    tooLong: (n) => `Your program is too long for OrvexCode to keep: ${n} letters, and ${SLOT_MAX_LENGTH} fit. ` +
      "It stays here, but make it shorter before you save or send it to the board.",
    notKept: "OrvexCode could not keep your program. It stays here: try again.",
    running: "Your program is running on the board.",
    opened: (name) => `Opened ${name}.`,
    letters: (n) => `${n} / ${SLOT_MAX_LENGTH} letters`,
  },
  Korean: {
    title: "코드 편집기",
    untitled: "새 프로그램",
    open: "열기", save: "저장", upload: "보드에 보내기", run: "실행",
    undo: "되돌리기", redo: "다시 하기", search: "찾기",
    noApp: "프로그램을 열고, 저장하고, 실행하려면 이 페이지를 OrvexCode에서 여세요.",
    tooLong: (n) => `프로그램이 너무 길어서 OrvexCode가 보관할 수 없어요: ${n}글자 중 ${SLOT_MAX_LENGTH}글자까지만 돼요. ` +
      "글은 여기에 그대로 있어요. 저장하거나 보드에 보내기 전에 조금 줄여 주세요.",
    notKept: "OrvexCode가 프로그램을 보관하지 못했어요. 글은 여기에 그대로 있어요. 다시 해 보세요.",
    running: "보드에서 프로그램이 실행되고 있어요.",
    opened: (name) => `${name} 파일을 열었어요.`,
    letters: (n) => `${n} / ${SLOT_MAX_LENGTH}글자`,
  },
};

const language = pageLanguage();
const words = wordsFor(WORDS, language);
document.documentElement.lang = language === "Korean" ? "ko" : "en";
document.title = words.title;

const $ = (selector) => document.querySelector(selector);
const bar = $(".message-bar");

// A text too long for the slot is kept in the page's own storage, so that it survives the page
// being loaded again (the window reloads it at every showing) while the slot still has the older
// text it was refused next to.
const BACKUP = "editor.overflow";

function backup(text) {
  try {
    localStorage.setItem(BACKUP, JSON.stringify({ text, base: readSlot("editor.text") }));
  } catch (e) {
    // Storage full or switched off: the text still stays in the editor while the page is open.
  }
}

function restoreBackup(slotText) {
  try {
    const saved = JSON.parse(localStorage.getItem(BACKUP) || "null");
    if (saved && saved.base === slotText && typeof saved.text === "string") return saved.text;
    localStorage.removeItem(BACKUP);
  } catch (e) {
    // A broken backup is no program.
  }
  return null;
}

function dropBackup() {
  try { localStorage.removeItem(BACKUP); } catch (e) { /* nothing kept */ }
}

let view = null;

function currentText() {
  return view.state.doc.toString();
}

function showCount(text) {
  const counter = $(".letters");
  counter.textContent = words.letters(text.length);
  counter.classList.toggle("over", text.length > SLOT_MAX_LENGTH);
}

// Stores the text in "editor.text"; tells the student when it cannot. True when stored.
function storeText() {
  const text = currentText();
  const result = writeSlot("editor.text", text);
  if (result === "ok") {
    dropBackup();
    if (bar.classList.contains("warn")) hideMessage(bar);
    return true;
  }
  if (result === "too-long") {
    backup(text);
    showMessage(bar, words.tooLong(text.length), "warn");
  } else if (result === "failed") {
    backup(text);
    showMessage(bar, words.notKept, "error");
  }
  return false;
}

function setText(text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

function showFilename() {
  const name = readSlot("editor.filename");
  $(".filename").textContent = name || words.untitled;
  return name;
}

// Loads the program the slots hold (or the backup of a longer one).
function loadFromSlots() {
  const slotText = readSlot("editor.text");
  const kept = restoreBackup(slotText);
  view.setState(makeState(kept !== null ? kept : slotText));
  showFilename();
  showCount(currentText());
  if (kept !== null) showMessage(bar, words.tooLong(kept.length), "warn");
}

let storeTimer = 0;
function makeState(text) {
  return EditorState.create({
    doc: text,
    extensions: [
      basicSetup,
      python(),
      indentUnit.of("    "),
      EditorView.lineWrapping,
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        showCount(update.state.doc.toString());
        // The help request and the board upload read the slot: it follows the typing closely.
        clearTimeout(storeTimer);
        storeTimer = setTimeout(() => { if (app()) storeText(); }, 400);
      }),
    ],
  });
}

// Called by the window when it closes: the slot gets the current text.
window.save_text = function save_text() {
  clearTimeout(storeTimer);
  return storeText();
};

// Called by the window after the student chose a file to open ("OpenFile" names it).
window.on_open_file = function on_open_file(tag) {
  if (tag !== "editor") return;
  dropBackup();
  loadFromSlots();
  const name = showFilename();
  if (name) showMessage(bar, words.opened(name));
  view.focus();
};

function needApp() {
  if (app()) return true;
  showMessage(bar, words.noApp, "warn");
  return false;
}

const actions = {
  open() {
    if (!needApp()) return;
    // The window empties the slots and fills them from the chosen file; an unsaved text must not
    // be lost when the student cancels, so the current text goes back into the slot first, and no
    // later store of it may overwrite the file's text.
    clearTimeout(storeTimer);
    storeText();
    sendCommand({ Code: "OpenFile", Tag: "editor", Handler: "on_open_file" });
  },
  save() {
    if (needApp() && window.save_text()) sendCommand({ Code: "SaveFile", Tag: "editor" });
  },
  upload() {
    if (needApp() && window.save_text()) sendCommand({ Code: "UploadEditor" });
  },
  run() {
    if (!needApp()) return;
    window.save_text();
    app().run_code(currentText());
    showMessage(bar, words.running);
  },
  undo() { undo(view); view.focus(); },
  redo() { redo(view); view.focus(); },
  search() { openSearchPanel(view); },
};

for (const button of document.querySelectorAll("[data-action]")) {
  const name = button.dataset.action;
  button.querySelector(".label").textContent = words[name];
  button.title = words[name];
  button.addEventListener("click", () => actions[name]());
}

view = new EditorView({ parent: $(".editor"), state: makeState("") });
loadFromSlots();
if (!app()) showMessage(bar, words.noApp, "warn");
view.focus();

// For the program's checks and for lessons that put a program into the editor by script.
window.codeEditor = view;
