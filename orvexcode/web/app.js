// The App object of every page and frame. Each call goes to the program through a synchronous
// prompt() whose message is the channel's marker; the program answers it at once.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "App")) return;
  // Kept at document creation, so that a page replacing window.prompt cannot cut the channel.
  var ask = window.prompt.bind(window);
  var marker = "\u0001OrvexApp\u0001";
  // The program answers only our own documents; anything else gets no App at all.
  if (ask(marker, JSON.stringify({ f: "hello", a: [] })) === null) return;
  var names = ["version", "port_list", "load", "go_url", "logout", "run_cmd", "run_code", "run_text",
               "saveOrvexBlock", "SetString", "GetString", "ask_to_ai"];
  var app = {};
  names.forEach(function (name) {
    app[name] = function () {
      var answer = ask(marker, JSON.stringify({ f: name, a: Array.prototype.slice.call(arguments) }));
      if (answer === null || answer === undefined) return undefined;
      var reply = JSON.parse(answer);
      return Object.prototype.hasOwnProperty.call(reply, "r") ? reply.r : undefined;
    };
  });
  Object.defineProperty(window, "App", { value: Object.freeze(app), enumerable: true });

  // The engine does not tell the program a pop-up's target name, which titles the window that shows
  // it: both ways of opening one note the name just before the engine asks for the new window.
  function notePopup(name) {
    ask(marker, JSON.stringify({ f: "note_popup", a: [String(name === undefined || name === null ? "" : name)] }));
  }
  var open = window.open;
  window.open = function (url, name) {
    notePopup(name);
    return open.apply(window, arguments);
  };
  // A link opens a window when it names a new target, or when it is clicked with the middle button
  // or a modifier key.
  function noteLink(event) {
    var link = event.target && event.target.closest ? event.target.closest("a[target], a[href]") : null;
    if (!link) return;
    var target = (link.getAttribute("target") || "").toLowerCase();
    var named = target !== "" && target !== "_self" && target !== "_top" && target !== "_parent";
    if (named || event.button === 1 || event.ctrlKey || event.shiftKey || event.metaKey) {
      notePopup(link.getAttribute("target"));
    }
  }
  document.addEventListener("click", noteLink, true);
  document.addEventListener("auxclick", noteLink, true);
})();
