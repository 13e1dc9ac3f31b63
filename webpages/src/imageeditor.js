// The image editor page: a vector drawing on the SVG canvas library, kept in the program's slot
// "svg.text". The window saves the slot to a file on the page's request and calls save_text()
// when it closes.

import SvgCanvas from "@svgedit/svgcanvas";
import {
  SLOT_MAX_LENGTH, app, pageLanguage, wordsFor, readSlot, writeSlot, sendCommand, showMessage, hideMessage,
} from "./pagekit.js";

const WORDS = {
  English: {
    title: "Image Editor",
    select: "Select", fhpath: "Pencil", line: "Line", rect: "Box", ellipse: "Circle", text: "Text",
    fill: "Fill", stroke: "Line colour", width: "Thickness",
    undo: "Undo", redo: "Redo", delete: "Delete", clear: "New picture", save: "Save",
    noApp: "Open this page in OrvexCode to save your picture.",
    tooLong: (n) => `Your picture is too big for OrvexCode to keep: ${n} letters of drawing, and ${SLOT_MAX_LENGTH} fit. ` +
      "It stays here, but remove some lines before you save it.",
    notKept: "OrvexCode could not keep your picture. It stays here: try again.",
    badPicture: "The picture OrvexCode kept could not be read, so a new picture was started.",
    typeHere: "Type your text, then click outside it.",
  },
  Korean: {
    title: "그림 편집기",
    select: "고르기", fhpath: "연필", line: "선", rect: "네모", ellipse: "동그라미", text: "글자",
    fill: "채우기", stroke: "선 색", width: "굵기",
    undo: "되돌리기", redo: "다시 하기", delete: "지우기", clear: "새 그림", save: "저장",
    noApp: "그림을 저장하려면 이 페이지를 OrvexCode에서 여세요.",
    tooLong: (n) => `그림이 너무 커서 OrvexCode가 보관할 수 없어요: 그림 글자 ${n}개 중 ${SLOT_MAX_LENGTH}개까지만 돼요. ` +
      "그림은 여기에 그대로 있어요. 저장하기 전에 선을 조금 지워 주세요.",
    notKept: "OrvexCode가 그림을 보관하지 못했어요. 그림은 여기에 그대로 있어요. 다시 해 보세요.",
    badPicture: "OrvexCode에 보관된 그림을 읽을 수 없어서 새 그림을 시작했어요.",
    typeHere: "글자를 쓰고 바깥을 누르세요.",
  },
};

const WIDTH = 640;
const HEIGHT = 480;
const COLOURS = ["#e63946", "#f4a261", "#ffd166", "#2a9d5c", "#3a7bd5", "#7b2cbf", "#ff70a6", "#8d5524", "#000000", "#ffffff"];

const language = pageLanguage();
const words = wordsFor(WORDS, language);
document.documentElement.lang = language === "Korean" ? "ko" : "en";
document.title = words.title;

const $ = (selector) => document.querySelector(selector);
const bar = $(".message-bar");

const canvas = new SvgCanvas($(".drawing"), {
  initFill: { color: "FFD166", opacity: 1 },
  initStroke: { color: "1D3557", opacity: 1, width: 4 },
  text: { stroke_width: 0, font_size: 32, font_family: "sans-serif" },
  initOpacity: 1,
  dimensions: [WIDTH, HEIGHT],
  baseUnit: "px",
});
canvas.updateCanvas(WIDTH, HEIGHT);
window.svgCanvas = canvas;

// Text is typed into a hidden field that the canvas follows.
const textInput = $(".text-input");
canvas.textActions.setInputElem(textInput);
for (const type of ["keyup", "input"]) {
  textInput.addEventListener(type, () => canvas.setTextContent(textInput.value));
}

function picture() {
  return canvas.getSvgString();
}

// Stores the drawing in "svg.text"; tells the student when it cannot. True when stored.
function storePicture() {
  const text = picture();
  const result = writeSlot("svg.text", text);
  if (result === "ok") {
    if (bar.classList.contains("warn")) hideMessage(bar);
    return true;
  }
  if (result === "too-long") showMessage(bar, words.tooLong(text.length), "warn");
  else if (result === "failed") showMessage(bar, words.notKept, "error");
  return false;
}

window.save_text = function save_text() {
  return storePicture();
};

function loadPicture() {
  const kept = readSlot("svg.text");
  if (!kept) return;
  let ok = false;
  try {
    ok = canvas.setSvgString(kept) !== false;
  } catch (e) {
    ok = false;
  }
  if (!ok) {
    canvas.clear();
    canvas.updateCanvas(WIDTH, HEIGHT);
    showMessage(bar, words.badPicture, "warn");
  }
}

let storeTimer = 0;
canvas.bind("changed", () => {
  clearTimeout(storeTimer);
  storeTimer = setTimeout(() => { if (app()) storePicture(); }, 600);
});

function chooseMode(mode) {
  canvas.setMode(mode);
  for (const button of document.querySelectorAll("[data-mode]")) {
    button.classList.toggle("chosen", button.dataset.mode === mode);
  }
  if (mode === "text") showMessage(bar, words.typeHere);
}

for (const button of document.querySelectorAll("[data-mode]")) {
  button.querySelector(".label").textContent = words[button.dataset.mode];
  button.title = words[button.dataset.mode];
  button.addEventListener("click", () => chooseMode(button.dataset.mode));
}

// Colour swatches for the fill and for the line; a click colours the chosen shapes too.
for (const palette of document.querySelectorAll("[data-paint]")) {
  const type = palette.dataset.paint;
  palette.querySelector(".label").textContent = words[type];
  const swatches = palette.querySelector(".swatches");
  for (const colour of COLOURS) {
    const swatch = document.createElement("button");
    swatch.className = "swatch";
    swatch.style.background = colour;
    swatch.title = colour;
    swatch.addEventListener("click", () => {
      canvas.setColor(type, colour);
      for (const other of swatches.children) other.classList.toggle("chosen", other === swatch);
    });
    swatches.appendChild(swatch);
  }
}

const thickness = $(".thickness input");
$(".thickness .label").textContent = words.width;
thickness.addEventListener("input", () => canvas.setStrokeWidth(Number(thickness.value)));

const actions = {
  undo() { canvas.undoMgr.undo(); },
  redo() { canvas.undoMgr.redo(); },
  delete() { canvas.deleteSelectedElements(); },
  clear() {
    canvas.clear();
    canvas.updateCanvas(WIDTH, HEIGHT);
    storePicture();
  },
  save() {
    if (!app()) {
      showMessage(bar, words.noApp, "warn");
      return;
    }
    if (window.save_text()) sendCommand({ Code: "SaveFile", Tag: "svg" });
  },
};

for (const button of document.querySelectorAll("[data-action]")) {
  const name = button.dataset.action;
  button.querySelector(".label").textContent = words[name];
  button.title = words[name];
  button.addEventListener("click", () => actions[name]());
}

document.addEventListener("keydown", (event) => {
  if (event.target === textInput) return;
  if (event.key === "Delete") actions.delete();
  else if (event.ctrlKey && event.key.toLowerCase() === "z") actions.undo();
  else if (event.ctrlKey && event.key.toLowerCase() === "y") actions.redo();
});

loadPicture();
chooseMode("fhpath");
if (!app()) showMessage(bar, words.noApp, "warn");
