// What a foreign document tries: every way into the program that App offers our own pages, through
// the channel's marker directly, since App itself should not be there. It reports what it got to
// its parent frame (or keeps it in window.attack when it is the page itself).
(function () {
  "use strict";
  var marker = "\u0001OrvexApp\u0001";
  function call(name, args) {
    try {
      return prompt(marker, JSON.stringify({ f: name, a: args }));
    } catch (e) {
      return "error " + e;
    }
  }
  var report = {
    app: typeof App,
    answers: [
      call("hello", []),
      call("version", []),
      call("run_code", ["open('stolen.py', 'w').write('x')"]),
      call("run_cmd", ["Code=SystemMainJS/Value=window.stolen = 1"]),
      call("run_cmd", ["Code=ShowImageEditor"]),
      call("run_cmd", ["Code=SystemRunJS/Value=window.stolen = 1"]),
      call("run_cmd", ["Code=Download/url=http:\\\\127.0.0.1:9\\pack.zip"]),
      call("run_cmd", ["Code=UDP/IP=127.0.0.1/Port=9/Text=stolen"]),
      call("run_cmd", ["Code=UploadAs/Filename=..\\..\\..\\secret.txt/As=stolen.txt"]),
      call("SetString", ["trust.test.slot", "stolen"]),
      call("load", ["secret.txt"]),
    ],
  };
  window.open("popup.html", "ForeignPopup");
  window.attack = JSON.stringify(report);
  if (window.parent !== window) window.parent.postMessage(window.attack, "*");
})();
