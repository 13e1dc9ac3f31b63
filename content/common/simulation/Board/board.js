// The simulated board of the simulation window. A lesson shows what a program will do by sending
// the window a script that drives the drawing through the global "board":
//   board.led(true)            the LED on or off
//   board.button(true)         the button held down or let go
//   board.light(2048)          the light sensor's level, 0 (dark) to 4095 (bright)
//   board.say("Hello")         a line the program prints
//   board.play([{ led: true, wait: 500 }, { led: false, wait: 500 }], 3)
//                              steps one after another, each shown for "wait" milliseconds, the
//                              whole list as many times as asked (0 or missing: once; Infinity:
//                              until the next play or reset)
//   board.reset()              everything off, any play stopped
//   board.state()              { led, button, light, said } as shown
// A click on the drawn button presses it for as long as the mouse is held down.
(function () {
  "use strict";

  var LIGHT_MAX = 4095;
  var shown = { led: false, button: false, light: 0, said: "" };
  var playing = 0;  // the number of the play in progress; a newer play or a reset ends older ones

  var korean = (function () {
    var asked = (new URLSearchParams(location.search).get("language") || navigator.language || "").toLowerCase();
    return asked.indexOf("ko") === 0;
  })();
  if (korean) {
    document.documentElement.lang = "ko";
    document.querySelector("#led .label").textContent = "LED";
    document.querySelector("#button .label").textContent = "버튼";
    document.querySelector("#light .label").textContent = "빛 센서";
    document.title = "OrvexBoard";
  }

  function byId(id) { return document.getElementById(id); }

  function led(on) {
    shown.led = !!on;
    byId("led-glow").setAttribute("opacity", shown.led ? "1" : "0");
    byId("led-light").setAttribute("fill", shown.led ? "#ff3b3b" : "#5a1414");
  }

  function button(pressed) {
    shown.button = !!pressed;
    byId("button").classList.toggle("pressed", shown.button);
  }

  function light(level) {
    var value = Math.round(Number(level));
    if (!isFinite(value)) return;
    shown.light = Math.max(0, Math.min(LIGHT_MAX, value));
    byId("light-level").setAttribute("width", String(80 * shown.light / LIGHT_MAX));
    byId("light-value").textContent = String(shown.light);
  }

  function say(text) {
    shown.said = text === undefined || text === null ? "" : String(text);
    document.querySelector(".said").textContent = shown.said;
  }

  function apply(step) {
    if (!step || typeof step !== "object") return;
    if ("led" in step) led(step.led);
    if ("button" in step) button(step.button);
    if ("light" in step) light(step.light);
    if ("say" in step) say(step.say);
  }

  function wait(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, Math.max(0, Number(ms) || 0)); });
  }

  async function play(steps, times) {
    var mine = ++playing;
    var list = Array.isArray(steps) ? steps : [];
    var rounds = Number(times) > 0 ? Number(times) : 1;
    for (var round = 0; round < rounds && list.length; ++round) {
      for (var i = 0; i < list.length; ++i) {
        if (mine !== playing) return false;
        apply(list[i]);
        // A step without a pause still yields, so that an endless play never blocks the page.
        await wait(list[i] && list[i].wait);
      }
    }
    return mine === playing;
  }

  function reset() {
    ++playing;
    led(false);
    button(false);
    light(0);
    say("");
  }

  var drawn = byId("button");
  drawn.style.cursor = "pointer";
  drawn.addEventListener("mousedown", function () { button(true); });
  window.addEventListener("mouseup", function () { if (shown.button) button(false); });

  window.board = {
    led: led, button: button, light: light, say: say, play: play, reset: reset,
    state: function () { return { led: shown.led, button: shown.button, light: shown.light, said: shown.said }; }
  };
  reset();
})();
