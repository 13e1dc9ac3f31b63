// Shared behaviour of OrvexCode's own pages: the run buttons of code boxes, the commands of buttons,
// the ask box of the lessons and the note a page shows when it is opened outside OrvexCode.
// OrvexCode gives every page the object App; a plain browser has none, and the pages must still show.
(function () {
  'use strict';

  var texts = {
    en: {
      noApp: 'This page works best inside the OrvexCode program: open it there to run programs on your board and to ask questions.',
      runNeedsApp: 'Open this page in OrvexCode to run the program on your board.',
      sent: 'Sent to the board. Look at the terminal below.',
      askNeedsApp: 'Questions are answered by the OrvexCode program. Open this lesson in OrvexCode to ask one.',
      thinking: 'Looking for an answer...',
      noAnswer: 'Sorry, no answer was found. Try other words, or ask your teacher.',
      emptyQuestion: 'Type a question first.'
    },
    ko: {
      noApp: '이 페이지는 OrvexCode 프로그램 안에서 열어야 보드에서 프로그램을 실행하고 질문할 수 있어요.',
      runNeedsApp: '보드에서 실행하려면 이 페이지를 OrvexCode에서 여세요.',
      sent: '보드로 보냈어요. 아래 터미널을 보세요.',
      askNeedsApp: '질문에는 OrvexCode 프로그램이 답해요. 질문하려면 이 수업을 OrvexCode에서 여세요.',
      thinking: '답을 찾고 있어요...',
      noAnswer: '답을 찾지 못했어요. 다른 말로 물어보거나 선생님께 물어보세요.',
      emptyQuestion: '먼저 질문을 입력하세요.'
    }
  };

  function text(key) {
    var lang = (document.documentElement.lang || 'en').toLowerCase().indexOf('ko') === 0 ? 'ko' : 'en';
    return texts[lang][key];
  }

  // The native object when it offers the function, else null.
  function app(name) {
    return typeof window.App !== 'undefined' && window.App && typeof window.App[name] === 'function' ? window.App : null;
  }

  function runCode(source) {
    var native = app('run_code');
    if (!native) return false;
    native.run_code(String(source));
    return true;
  }

  function runCmd(command) {
    var native = app('run_cmd');
    if (!native) return false;
    native.run_cmd(String(command));
    return true;
  }

  // The hint of the run button pressed last: OrvexCode answers there when no board is connected.
  var lastHint = null;

  function wireRunButtons() {
    document.querySelectorAll('.code-box').forEach(function (box) {
      var button = box.querySelector('.run-button');
      var code = box.querySelector('pre');
      var hint = box.querySelector('.hint');
      if (!button || !code) return;
      button.addEventListener('click', function () {
        lastHint = hint;
        var sent = runCode(code.textContent);
        if (hint) {
          hint.textContent = sent ? text('sent') : text('runNeedsApp');
          hint.classList.remove('warning');
        }
      });
    });
  }

  // OrvexCode calls this when a program could not go to a board: it says why, and what to do.
  window.board_notice = function (message) {
    if (lastHint) {
      lastHint.textContent = message;
      lastHint.classList.add('warning');
    } else if (typeof window.showNotice === 'function') {
      window.showNotice(message);
    }
  };

  // Buttons and links with data-cmd send that command to OrvexCode; outside it a link simply follows
  // its address, so every command link also names a page to fall back on.
  function wireCommands() {
    document.querySelectorAll('[data-cmd]').forEach(function (element) {
      element.addEventListener('click', function (event) {
        if (runCmd(element.getAttribute('data-cmd'))) event.preventDefault();
      });
    });
  }

  // The home page is opened with the user's name in its address (user_id=...).
  function greet() {
    var name = new URLSearchParams(window.location.search).get('user_id');
    document.querySelectorAll('.hello').forEach(function (element) {
      if (name) {
        element.textContent = element.getAttribute('data-format').replace('%s', name);
        element.hidden = false;
      }
    });
  }

  function wireAskBox(box) {
    var form = box.querySelector('form');
    var input = box.querySelector('input[type=text]');
    var button = box.querySelector('button');
    var answer = box.querySelector('.answer');
    if (!form || !input || !button || !answer) return;

    function show(message, empty) {
      answer.textContent = message;
      answer.className = 'answer shown' + (empty ? ' empty' : '');
    }

    if (!app('ask_to_ai')) {
      input.disabled = true;
      button.disabled = true;
      box.querySelectorAll('.examples a').forEach(function (example) { example.removeAttribute('href'); });
      show(text('askNeedsApp'), true);
      return;
    }

    function ask() {
      var question = input.value.trim();
      if (!question) {
        show(text('emptyQuestion'), true);
        return;
      }
      // The call blocks the page until the answer is there, so the waiting text is painted first.
      show(text('thinking'), true);
      button.disabled = true;
      setTimeout(function () {
        var result = '';
        try {
          result = String(app('ask_to_ai').ask_to_ai(question) || '');
        } catch (error) {
          result = '';
        }
        button.disabled = false;
        if (result.trim()) show(result, false); else show(text('noAnswer'), true);
      }, 30);
    }

    form.addEventListener('submit', function (event) {
      event.preventDefault();
      ask();
    });
    box.querySelectorAll('.examples a').forEach(function (example) {
      example.addEventListener('click', function (event) {
        event.preventDefault();
        input.value = example.textContent;
        ask();
      });
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    if (!app('run_code')) {
      document.querySelectorAll('.no-app').forEach(function (note) {
        if (!note.textContent.trim()) note.textContent = text('noApp');
        note.classList.add('shown');
      });
    }
    wireRunButtons();
    wireCommands();
    greet();
    document.querySelectorAll('.ask-box').forEach(wireAskBox);
  });
})();
