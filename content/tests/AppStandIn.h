#pragma once

// A small App object injected into pages before their scripts, in the place of the program's
// bridge: it records the calls a page makes and keeps the shared text slots as the program does,
// refusing a text that does not fit a slot whole (16383 UTF-16 code units).

// Recorded calls are in __calls, slots in __slots. ask_to_ai answers with the question behind
// "answer: ", or with nothing for the question "nothing".
inline const char* const kRecordingApp = R"js(
window.__calls = [];
window.__slots = {};
window.App = {
  version: function () { return '1.9'; },
  run_code: function (source) { __calls.push(['run_code', source]); },
  run_cmd: function (command) { __calls.push(['run_cmd', command]); },
  saveOrvexBlock: function (text) { __calls.push(['saveOrvexBlock', text]); },
  SetString: function (name, text) {
    text = String(text);
    if (text.length <= 16383) __slots[name] = text;
  },
  GetString: function (name) { return Object.prototype.hasOwnProperty.call(__slots, name) ? __slots[name] : ''; },
  ask_to_ai: function (question) {
    __calls.push(['ask_to_ai', question]);
    return question === 'nothing' ? '' : 'answer: ' + question;
  }
};
)js";
