// The block editor page: the student builds a MicroPython program for the board from blocks. "Run"
// hands the program to the board through App.run_code, "Save" hands the workspace (as XML) to the
// window's save dialog through App.saveOrvexBlock, and "Open" reads a saved workspace back.

import * as Blockly from "blockly/core";
import "blockly/blocks";
import { pythonGenerator, Order } from "blockly/python";
import * as English from "blockly/msg/en";
import * as Korean from "blockly/msg/ko";
import { app, pageLanguage, wordsFor, showMessage } from "./pagekit.js";

const WORDS = {
  English: {
    title: "Block Coding",
    run: "Run", save: "Save", open: "Open", clear: "Clear",
    code: "Python program",
    board: "Board", time: "Time", loops: "Loops", logic: "Conditions", math: "Numbers", text: "Text", variables: "Variables",
    noApp: "Open this page in OrvexCode to run and save your program.",
    empty: "Put some blocks on the workspace first.",
    running: "Your program is running on the board.",
    saving: "Choose where to save your blocks.",
    opened: (name) => `Opened ${name}.`,
    badFile: (name) => `${name} is not a block file, so nothing was changed.`,
    msg: {
      ORVEX_LED: "turn LED %1", ORVEX_ON: "on", ORVEX_OFF: "off",
      ORVEX_PIN_WRITE: "set pin %1 to %2", ORVEX_HIGH: "high (1)", ORVEX_LOW: "low (0)",
      ORVEX_PIN_READ: "value of pin %1",
      ORVEX_BUTTON: "button is pressed",
      ORVEX_LIGHT: "light level",
      ORVEX_SLEEP: "wait %1 seconds",
      ORVEX_SLEEP_MS: "wait %1 milliseconds",
      ORVEX_FOREVER: "repeat forever %1 %2",
      ORVEX_TOOLTIP_LED: "Turns the board's LED on or off.",
      ORVEX_TOOLTIP_BUTTON: "True while the board's button is held down.",
      ORVEX_TOOLTIP_LIGHT: "How bright it is around the light sensor, from 0 (dark) to 4095 (bright).",
    },
  },
  Korean: {
    title: "블록 코딩",
    run: "실행", save: "저장", open: "열기", clear: "모두 지우기",
    code: "파이썬 프로그램",
    board: "보드", time: "시간", loops: "반복", logic: "조건", math: "숫자", text: "글자", variables: "변수",
    noApp: "프로그램을 실행하고 저장하려면 이 페이지를 OrvexCode에서 여세요.",
    empty: "먼저 작업 공간에 블록을 놓으세요.",
    running: "보드에서 프로그램이 실행되고 있어요.",
    saving: "블록을 저장할 곳을 고르세요.",
    opened: (name) => `${name} 파일을 열었어요.`,
    badFile: (name) => `${name} 파일은 블록 파일이 아니어서 아무것도 바꾸지 않았어요.`,
    msg: {
      ORVEX_LED: "LED %1", ORVEX_ON: "켜기", ORVEX_OFF: "끄기",
      ORVEX_PIN_WRITE: "%1번 핀을 %2 으로", ORVEX_HIGH: "켜기 (1)", ORVEX_LOW: "끄기 (0)",
      ORVEX_PIN_READ: "%1번 핀의 값",
      ORVEX_BUTTON: "버튼이 눌렸나요?",
      ORVEX_LIGHT: "빛의 밝기",
      ORVEX_SLEEP: "%1초 기다리기",
      ORVEX_SLEEP_MS: "%1밀리초 기다리기",
      ORVEX_FOREVER: "계속 반복하기 %1 %2",
      ORVEX_TOOLTIP_LED: "보드의 LED를 켜거나 꺼요.",
      ORVEX_TOOLTIP_BUTTON: "보드의 버튼을 누르고 있는 동안 참이에요.",
      ORVEX_TOOLTIP_LIGHT: "빛 센서 주변의 밝기예요. 0(어두움)부터 4095(밝음)까지.",
    },
  },
};

const language = pageLanguage();
const words = wordsFor(WORDS, language);
document.documentElement.lang = language === "Korean" ? "ko" : "en";
document.title = words.title;
Blockly.setLocale(language === "Korean" ? Korean : English);
Object.assign(Blockly.Msg, words.msg);

const BOARD_COLOUR = 160;
const TIME_COLOUR = 40;

// The board's blocks. Pin numbers of the LED, the button and the light sensor differ between board
// models; the board's own libraries (pins.py, values.py) know them, so the program names them.
Blockly.common.defineBlocksWithJsonArray([
  {
    type: "orvex_led",
    message0: "%{BKY_ORVEX_LED}",
    args0: [{ type: "field_dropdown", name: "STATE", options: [["%{BKY_ORVEX_ON}", "ON"], ["%{BKY_ORVEX_OFF}", "OFF"]] }],
    previousStatement: null, nextStatement: null, colour: BOARD_COLOUR, tooltip: "%{BKY_ORVEX_TOOLTIP_LED}",
  },
  {
    type: "orvex_pin_write",
    message0: "%{BKY_ORVEX_PIN_WRITE}",
    args0: [
      { type: "field_number", name: "PIN", value: 2, min: 0, max: 39, precision: 1 },
      { type: "field_dropdown", name: "VALUE", options: [["%{BKY_ORVEX_HIGH}", "1"], ["%{BKY_ORVEX_LOW}", "0"]] },
    ],
    previousStatement: null, nextStatement: null, colour: BOARD_COLOUR,
  },
  {
    type: "orvex_pin_read",
    message0: "%{BKY_ORVEX_PIN_READ}",
    args0: [{ type: "field_number", name: "PIN", value: 0, min: 0, max: 39, precision: 1 }],
    output: "Number", colour: BOARD_COLOUR,
  },
  {
    type: "orvex_button",
    message0: "%{BKY_ORVEX_BUTTON}",
    output: "Boolean", colour: BOARD_COLOUR, tooltip: "%{BKY_ORVEX_TOOLTIP_BUTTON}",
  },
  {
    type: "orvex_light",
    message0: "%{BKY_ORVEX_LIGHT}",
    output: "Number", colour: BOARD_COLOUR, tooltip: "%{BKY_ORVEX_TOOLTIP_LIGHT}",
  },
  {
    type: "orvex_sleep",
    message0: "%{BKY_ORVEX_SLEEP}",
    args0: [{ type: "input_value", name: "SECONDS", check: "Number" }],
    inputsInline: true, previousStatement: null, nextStatement: null, colour: TIME_COLOUR,
  },
  {
    type: "orvex_sleep_ms",
    message0: "%{BKY_ORVEX_SLEEP_MS}",
    args0: [{ type: "input_value", name: "MS", check: "Number" }],
    inputsInline: true, previousStatement: null, nextStatement: null, colour: TIME_COLOUR,
  },
  {
    type: "orvex_forever",
    message0: "%{BKY_ORVEX_FOREVER}",
    args0: [{ type: "input_dummy" }, { type: "input_statement", name: "DO" }],
    previousStatement: null, colour: 120,
  },
]);

const python = pythonGenerator;
python.INDENT = "    ";

function needs(name, line) {
  python.definitions_[name] = line;
}

// Only the pin number of the LED is in every version of the board's pins library.
python.forBlock.orvex_led = (block) => {
  needs("import_pin", "from machine import Pin");
  needs("import_pins", "import pins");
  return `Pin(pins.LED, Pin.OUT).value(${block.getFieldValue("STATE") === "ON" ? 1 : 0})\n`;
};
python.forBlock.orvex_pin_write = (block) => {
  needs("import_pin", "from machine import Pin");
  return `Pin(${Number(block.getFieldValue("PIN"))}, Pin.OUT).value(${block.getFieldValue("VALUE") === "1" ? 1 : 0})\n`;
};
python.forBlock.orvex_pin_read = (block) => {
  needs("import_pin", "from machine import Pin");
  return [`Pin(${Number(block.getFieldValue("PIN"))}, Pin.IN).value()`, Order.FUNCTION_CALL];
};
python.forBlock.orvex_button = () => {
  needs("import_pin", "from machine import Pin");
  needs("import_values", "import values");
  return ["Pin(values.BUTTON, Pin.IN).value() == 1", Order.RELATIONAL];
};
python.forBlock.orvex_light = () => {
  needs("import_pin", "from machine import Pin");
  needs("import_adc", "from machine import ADC");
  needs("import_values", "import values");
  return ["ADC(Pin(values.LIGHT)).read()", Order.FUNCTION_CALL];
};
python.forBlock.orvex_sleep = (block, generator) => {
  needs("import_time", "import time");
  return `time.sleep(${generator.valueToCode(block, "SECONDS", Order.NONE) || "0"})\n`;
};
python.forBlock.orvex_sleep_ms = (block, generator) => {
  needs("import_time", "import time");
  return `time.sleep_ms(int(${generator.valueToCode(block, "MS", Order.NONE) || "0"}))\n`;
};
python.forBlock.orvex_forever = (block, generator) => {
  const body = generator.statementToCode(block, "DO") || generator.INDENT + "pass\n";
  return `while True:\n${body}`;
};

const number = (value) => ({ shadow: { type: "math_number", fields: { NUM: value } } });
const toolbox = {
  kind: "categoryToolbox",
  contents: [
    { kind: "category", name: words.board, colour: BOARD_COLOUR, contents: [
      { kind: "block", type: "orvex_led", fields: { STATE: "ON" } },
      { kind: "block", type: "orvex_led", fields: { STATE: "OFF" } },
      { kind: "block", type: "orvex_button" },
      { kind: "block", type: "orvex_light" },
      { kind: "block", type: "orvex_pin_write" },
      { kind: "block", type: "orvex_pin_read" },
    ] },
    { kind: "category", name: words.time, colour: TIME_COLOUR, contents: [
      { kind: "block", type: "orvex_sleep", inputs: { SECONDS: number(1) } },
      { kind: "block", type: "orvex_sleep_ms", inputs: { MS: number(500) } },
    ] },
    { kind: "category", name: words.loops, categorystyle: "loop_category", contents: [
      { kind: "block", type: "orvex_forever" },
      { kind: "block", type: "controls_repeat_ext", inputs: { TIMES: number(10) } },
      { kind: "block", type: "controls_whileUntil" },
      { kind: "block", type: "controls_for", inputs: { FROM: number(1), TO: number(10), BY: number(1) } },
      { kind: "block", type: "controls_flow_statements" },
    ] },
    { kind: "category", name: words.logic, categorystyle: "logic_category", contents: [
      { kind: "block", type: "controls_if" },
      { kind: "block", type: "controls_if", extraState: { hasElse: true } },
      { kind: "block", type: "logic_compare" },
      { kind: "block", type: "logic_operation" },
      { kind: "block", type: "logic_negate" },
      { kind: "block", type: "logic_boolean" },
    ] },
    { kind: "category", name: words.math, categorystyle: "math_category", contents: [
      { kind: "block", type: "math_number" },
      { kind: "block", type: "math_arithmetic", inputs: { A: number(1), B: number(1) } },
      { kind: "block", type: "math_random_int", inputs: { FROM: number(1), TO: number(6) } },
    ] },
    { kind: "category", name: words.text, categorystyle: "text_category", contents: [
      { kind: "block", type: "text_print", inputs: { TEXT: { shadow: { type: "text", fields: { TEXT: language === "Korean" ? "안녕!" : "Hello!" } } } } },
      { kind: "block", type: "text" },
      { kind: "block", type: "text_join" },
    ] },
    { kind: "category", name: words.variables, categorystyle: "variable_category", custom: "VARIABLE" },
  ],
};

const theme = Blockly.Theme.defineTheme("orvex", {
  base: Blockly.Themes.Classic,
  fontStyle: { family: "NanumSquareRound, NanumGothic, 'Noto Sans CJK KR', 'DejaVu Sans', sans-serif", size: 15 },
  componentStyles: { workspaceBackgroundColour: "#f4f7fb", toolboxBackgroundColour: "#1d3557", toolboxForegroundColour: "#ffffff",
    flyoutBackgroundColour: "#e6ebf2", flyoutOpacity: 0.95 },
});

const workspace = Blockly.inject(document.querySelector(".blocks"), {
  toolbox,
  theme,
  media: "media/",
  trashcan: true,
  sounds: false,
  zoom: { controls: true, wheel: true, startScale: 1.1 },
  grid: { spacing: 24, length: 3, colour: "#dde4ee", snap: true },
  move: { scrollbars: true, drag: true, wheel: false },
});

// The program the blocks make, as the board runs it.
function program() {
  // The generator leaves two empty lines after the imports; one reads better for a student.
  return python.workspaceToCode(workspace).trim().replace(/\n{3,}/g, "\n\n") + "\n";
}

function hasBlocks() {
  return workspace.getTopBlocks(false).length > 0;
}

const codeView = document.querySelector(".code pre");
function showProgram() {
  codeView.textContent = hasBlocks() ? program() : "";
}
workspace.addChangeListener((event) => {
  if (!event.isUiEvent) showProgram();
});

// The first thing a student sees: a blinking LED, ready to run.
function starter() {
  Blockly.serialization.workspaces.load({
    blocks: { languageVersion: 0, blocks: [{
      type: "orvex_forever", x: 40, y: 40,
      inputs: { DO: { block: {
        type: "orvex_led", fields: { STATE: "ON" },
        next: { block: { type: "orvex_sleep", inputs: { SECONDS: number(1) },
          next: { block: { type: "orvex_led", fields: { STATE: "OFF" },
            next: { block: { type: "orvex_sleep", inputs: { SECONDS: number(1) } } } } } } } } } },
    }] },
  }, workspace);
}

function workspaceXml() {
  return Blockly.Xml.domToPrettyText(Blockly.Xml.workspaceToDom(workspace));
}

// Replaces the workspace with a saved one (XML, or the JSON of the block library); on a file that
// is neither, the student's blocks come back unchanged. True when loaded.
function loadWorkspace(text) {
  const before = Blockly.serialization.workspaces.save(workspace);
  try {
    const trimmed = text.trim();
    if (trimmed.startsWith("<")) {
      // The browser's reader keeps what it read before an error and marks the error inside the
      // document: a broken file would otherwise load in part.
      const parsed = new DOMParser().parseFromString(trimmed, "text/xml");
      const dom = parsed.documentElement;
      if (parsed.getElementsByTagName("parsererror").length || dom.nodeName.toLowerCase() !== "xml") {
        throw new Error("not a block workspace");
      }
      Blockly.Xml.clearWorkspaceAndLoadFromXml(dom, workspace);
    } else {
      const state = JSON.parse(trimmed);
      if (!state || typeof state !== "object" || !state.blocks) throw new Error("not a block workspace");
      Blockly.serialization.workspaces.load(state, workspace);
    }
    return true;
  } catch (e) {
    Blockly.serialization.workspaces.load(before, workspace);
    return false;
  }
}

const bar = document.querySelector(".message-bar");
const picker = document.querySelector(".open-file");

const actions = {
  run() {
    if (!hasBlocks()) return showMessage(bar, words.empty, "warn");
    if (!app()) return showMessage(bar, words.noApp, "warn");
    app().run_code(program());
    showMessage(bar, words.running);
  },
  save() {
    if (!app()) return showMessage(bar, words.noApp, "warn");
    showMessage(bar, words.saving);
    app().saveOrvexBlock(workspaceXml());
  },
  open() {
    picker.value = "";
    picker.click();
  },
  clear() {
    workspace.clear();
  },
};

picker.addEventListener("change", async () => {
  const file = picker.files[0];
  if (!file) return;
  if (loadWorkspace(await file.text())) showMessage(bar, words.opened(file.name));
  else showMessage(bar, words.badFile(file.name), "error");
});

for (const button of document.querySelectorAll("[data-action]")) {
  const name = button.dataset.action;
  button.querySelector(".label").textContent = words[name];
  button.title = words[name];
  button.addEventListener("click", () => actions[name]());
}
document.querySelector(".code h2").textContent = words.code;
document.querySelector(".tool-bar .title").textContent = words.title;

starter();
showProgram();

// For the program's checks and for lessons that place blocks by script.
window.Blockly = Blockly;
window.orvexBlock = { workspace, program, workspaceXml, loadWorkspace };
