#!/usr/bin/env python3
"""Tests of the simulated board, talking to it over its pseudo-terminal as the host program does.

Run all:   python3 boardsim/tests/test_boardsim.py
Run some:  python3 boardsim/tests/test_boardsim.py PromptTests
"""

import json
import sys
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import tty
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BOARDSIM = os.path.join(os.path.dirname(HERE), 'boardsim')
REPO = os.path.dirname(os.path.dirname(HERE))
LIBRARY = os.path.join(REPO, 'content', 'common', 'py')
FACTORY = os.path.join(os.path.dirname(HERE), 'factory')
FORMAT = b'import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)'
BANNER = re.compile(rb'MicroPython v[^\r\n]* module with [^\r\n]*\r\n')


class Board:
    """One simulator process and the host end of its pseudo-terminal."""

    def __init__(self, flash, *args):
        self.proc = subprocess.Popen([BOARDSIM, '--flash', flash, *args], stdout=subprocess.PIPE)
        self.device = self.proc.stdout.readline().decode().strip()
        self.open()

    def open(self):
        self.fd = os.open(self.device, os.O_RDWR | os.O_NOCTTY)
        # The settings the host's serial port uses: 115200 baud, 8N1, raw. They take effect at
        # once, without discarding what is waiting to be read, which a host may see.
        tty.setraw(self.fd, termios.TCSANOW)
        attrs = termios.tcgetattr(self.fd)
        attrs[2] = (attrs[2] & ~(termios.PARENB | termios.CSTOPB | termios.CSIZE)) | termios.CS8 | termios.CLOCAL | termios.CREAD
        attrs[4] = attrs[5] = termios.B115200
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.received = b''

    def read_until(self, pattern, timeout=10.0):
        """Reads until `pattern` (bytes or compiled regex) has arrived; returns everything read
        up to and including it and keeps the rest for the next call."""
        end = time.monotonic() + timeout
        while True:
            if isinstance(pattern, bytes):
                i = self.received.find(pattern)
                stop = i + len(pattern) if i >= 0 else -1
            else:
                m = pattern.search(self.received)
                stop = m.end() if m else -1
            if stop >= 0:
                text, self.received = self.received[:stop], self.received[stop:]
                return text
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError('no %r within %.1f s; received %r' % (pattern, timeout, self.received[-400:]))
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                self.received += os.read(self.fd, 65536)

    def read_exact(self, n, timeout=10.0):
        """Reads exactly n bytes."""
        end = time.monotonic() + timeout
        while len(self.received) < n:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError('no %d bytes within %.1f s; received %r' % (n, timeout, self.received[-400:]))
            self.received += os.read(self.fd, 65536)
        text, self.received = self.received[:n], self.received[n:]
        return text

    def waiting(self):
        """Whether a received byte is waiting to be read."""
        return bool(self.received) or bool(select.select([self.fd], [], [], 0)[0])

    def drain(self, quiet=0.2, limit=1.0):
        """Reads until nothing has come for `quiet` seconds, or for `limit` seconds at most;
        returns and forgets it all."""
        end = time.monotonic() + limit
        while time.monotonic() < end and select.select([self.fd], [], [], quiet)[0]:
            self.received += os.read(self.fd, 65536)
        text, self.received = self.received, b''
        return text

    def write(self, data):
        os.write(self.fd, data)

    def send_chunks(self, chunks):
        """Sends chunks as the host's serial link does: each one waits for the board's answer to
        the previous one (a carriage return or a prompt) or for 500 ms."""
        for chunk in chunks:
            self.write(chunk)
            end = time.monotonic() + 0.5
            seen = b''
            while time.monotonic() < end:
                r, _, _ = select.select([self.fd], [], [], end - time.monotonic())
                if not r:
                    break
                data = os.read(self.fd, 65536)
                self.received += data
                seen += data
                if b'\r' in seen or b'>>>' in seen or b'...' in seen:
                    break

    def start_program(self, lines):
        """Types a program in as the host's RunCode does and returns once it has started."""
        self.drain(0.05)
        self.send_chunks(run_code_chunks(lines))
        self.read_until(b'exec(_codes_)\r\n')

    def run_program(self, lines, timeout=10.0):
        """Runs a program as the host does; returns its output and the prompt after it."""
        self.start_program(lines)
        return self.read_until(b'>>> ', timeout)

    def command(self, line, timeout=10.0):
        """Types one statement as the host's WriteLn does and returns the board's answer,
        without the echoed line, up to the next prompt."""
        self.drain(0.05)
        self.write(line + b'\n\r')
        echo = self.read_until(b'\r\n', timeout)
        if echo != line + b'\r\n':
            raise AssertionError('echo %r for %r' % (echo, line))
        return self.read_until(b'>>> ', timeout)[:-4]

    def stop(self):
        os.close(self.fd)
        self.proc.stdout.close()
        self.proc.terminate()
        try:
            return self.proc.wait(10)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()


def start_board(testcase, flash, *args):
    board = Board(flash, *args)
    testcase.addCleanup(lambda: board.proc.poll() is None and board.stop())
    board.read_until(b'>>> ', 20)
    return board


def run_code_chunks(lines):
    """The chunks the host queues to run a program: every line is appended to `_codes_`, then
    the whole is executed. The lines are given as the host has already prepared them."""
    return ([b"_codes_ = ''\n\r"]
            + [b"_codes_ = _codes_ + '" + line + b"\\n'\n\r" for line in lines]
            + [b'exec(_codes_)\n\r'])


def version_from_banner(line):
    """The library version the host derives from the banner line."""
    text = line.decode()
    text = text[text.lower().index('micropython') + len('micropython'):].strip()
    text = text[:text.lower().rindex('on')].strip()
    return text.split('-')[0]


def library_files(model):
    with open(os.path.join(LIBRARY, model, 'v1.27.0', 'versions.json')) as f:
        return list(json.load(f))


class PromptTests(unittest.TestCase):
    """The prompt as the host uses it; one board for all of them."""

    @classmethod
    def setUpClass(cls):
        cls.flash = tempfile.mkdtemp(prefix='boardsim-')
        cls.board = Board(cls.flash)
        cls.board.read_until(b'>>> ', 20)

    @classmethod
    def tearDownClass(cls):
        cls.board.stop()
        shutil.rmtree(cls.flash)

    def test_echo_prompts_and_line_ends(self):
        b = self.board
        b.drain(0.05)
        b.write(b'print(1+1)\n\r')
        self.assertEqual(b.read_until(b'>>> '), b'print(1+1)\r\n2\r\n>>> ')
        # A compound statement asks for more with "... " and indents the next line itself.
        b.write(b'for i in range(2):\r')
        self.assertEqual(b.read_until(b'...     '), b'for i in range(2):\r\n...     ')
        b.write(b'print(i * 10)\r\r')
        self.assertEqual(b.read_until(b'>>> '), b'print(i * 10)\r\n...     \r\n0\r\n10\r\n>>> ')
        # Text and output keep UTF-8; line feeds inside output go out as CR LF.
        self.assertEqual(b.command('print("안녕\\n하세요")'.encode()), '안녕\r\n하세요\r\n'.encode())
        # Ctrl-C drops a half-typed line; backspace takes back a whole character.
        b.write(b'abc\x03')
        self.assertEqual(b.read_until(b'>>> '), b'abc\r\n>>> ')
        b.write('print("가x\x08\x08나")\r'.encode())
        self.assertIn('나\r\n'.encode(), b.read_until(b'>>> '))

    def test_errors_show_a_traceback_and_the_prompt_returns(self):
        out = self.board.command(b'1/0')
        self.assertEqual(out, b'Traceback (most recent call last):\r\n  File "<stdin>", line 1, in <module>\r\n'
                              b'ZeroDivisionError: divide by zero\r\n')

    def test_program_typed_into_codes_runs_in_one_piece(self):
        # Quotes (escaped by the host), a backslash (doubled), a tab (as \t), "#" inside a
        # string, Korean text and a loop.
        lines = [
            b"for i in range(2):",
            b"\\tprint(\\'\xec\x95\x88\xeb\x85\x95 #\\', i, \"a\\\\\\\\b\")",
            b"print(\\'done\\')",
        ]
        out = self.board.run_program(lines)
        self.assertEqual(out, '안녕 # 0 a\\b\r\n안녕 # 1 a\\b\r\ndone\r\n>>> '.encode())

    def test_statements_the_host_sends(self):
        b = self.board
        cases = [
            (b'turnoff_pins()', b''),
            (b'import gc; gc.collect()', b''),
            (b"f = open('t1.py', 'w'); f.write('print(6 * 7)'); f.close()", b'12\r\n'),
            (b"import disk;disk.run('t1.py')", b'42\r\n'),
            (b"import os; os.remove('t1.py')", b''),
            (b"import os; 't1.py' in os.listdir()", b'False\r\n'),
            (b"import os; 'system.run.temp.py' in os.listdir('')", b'True\r\n'),
            (b"import values; values.send('Temp', 21)", b'### System.Line.Temp:21\r\n'),
        ]
        for statement, answer in cases:
            with self.subTest(statement=statement):
                self.assertEqual(b.command(statement), answer)

    def test_machine_stubs_for_lessons(self):
        b = self.board
        b.command(b'from machine import Pin; led = Pin(2, Pin.OUT); led.on()')
        self.assertEqual(b.command(b'led.value()'), b'1\r\n')
        b.command(b'turnoff_pins()')
        self.assertEqual(b.command(b'led.value()'), b'0\r\n')
        # The push button on pin 0 is pressed for 0.5 s of every 3 s.
        b.command(b'import time; btn = Pin(0, Pin.IN); seen = set()')
        b.run_program([b'for _ in range(35):', b'\\tseen.add(btn.value())', b'\\ttime.sleep_ms(100)'], 15)
        self.assertEqual(b.command(b'sorted(seen)'), b'[0, 1]\r\n')

    def test_ctrl_c_stops_a_running_program(self):
        b = self.board
        cases = [
            ('sleeping loop', [b'import time', b'while True:', b'\\ttime.sleep(0.2)'], True),
            ('printing loop', [b'n = 0', b'while True:', b'\\tn += 1', b'\\tprint(n)'], True),
            ('waiting for input', [b'line = input()'], True),
            ('busy loop', [b'while True:', b'\\tpass'], False),
        ]
        for name, lines, keeps_state in cases:
            with self.subTest(name):
                b.command(b'marker = 7')
                b.start_program(lines)
                time.sleep(0.3)
                b.drain(0.05)
                t0 = time.monotonic()
                b.write(b'\x03')
                out = b.read_until(b'>>> ', 5)
                elapsed = time.monotonic() - t0
                self.assertIn(b'KeyboardInterrupt', out)
                # The latency is a figure to watch, not a pass mark: a loaded machine stretches it.
                sys.stderr.write('ctrl-c latency, %s: %.0f ms\n' % (name, elapsed * 1000))
                # The board answers normally afterwards; only a loop that never yields loses
                # what was defined before it.
                self.assertEqual(b.command(b'print(3)'), b'3\r\n')
                if keeps_state:
                    self.assertEqual(b.command(b'marker'), b'7\r\n')


class ResetAndFlashTests(unittest.TestCase):

    def setUp(self):
        self.flash = tempfile.mkdtemp(prefix='boardsim-')
        self.addCleanup(shutil.rmtree, self.flash)

    def check_banner(self, board, model):
        banner = board.read_until(BANNER, 15)
        line = banner[banner.index(b'MicroPython'):-2]
        self.assertEqual(model == 'Dex', b'esp32' in line.lower())
        version = version_from_banner(line)
        self.assertTrue(os.path.isdir(os.path.join(LIBRARY, model, version)), version)
        board.read_until(b'### System.Started\r\n', 15)
        board.read_until(b'>>> ', 15)

    def test_reset_prints_banner_and_started_for_both_models(self):
        for option, model in (('dex', 'Dex'), ('kal', 'Kal')):
            with self.subTest(model):
                flash = os.path.join(self.flash, model)
                board = start_board(self, flash, '--model', option)
                board.command(b'x = 5')
                board.write(b'import machine; machine.reset()\n\r')
                self.check_banner(board, model)
                # A reset starts a fresh interpreter, with the library's turnoff_pins in place.
                self.assertIn(b"NameError", board.command(b'x'))
                self.assertEqual(board.command(b'turnoff_pins()'), b'')
                self.assertEqual(board.stop(), 0)

    def test_fresh_flash_holds_the_factory_files_and_files_survive_a_restart(self):
        board = start_board(self, self.flash)
        self.assertEqual(sorted(os.listdir(self.flash)),
                         sorted(os.listdir(os.path.join(FACTORY, 'Dex')) + ['system.run.temp.py']))
        board.command(b"f = open('keep.py', 'w'); f.write('print(\"kept\")\\n'); f.close()")
        board.command(b"import os; os.mkdir('data'); f = open('data/v.txt', 'w'); f.write('1'); f.close()")
        board.command(b"import os; os.remove('values.py')")
        with open(os.path.join(self.flash, 'keep.py')) as f:
            self.assertEqual(f.read(), 'print("kept")\n')
        self.assertTrue(os.path.isfile(os.path.join(self.flash, 'data', 'v.txt')))
        self.assertFalse(os.path.exists(os.path.join(self.flash, 'values.py')))
        self.assertEqual(board.stop(), 0)

        board = start_board(self, self.flash)
        self.assertEqual(board.command(b"import disk;disk.run('keep.py')"), b'kept\r\n')
        self.assertEqual(board.command(b"open('data/v.txt').read()"), b"'1'\r\n")
        self.assertEqual(board.command(b"import os; 'values.py' in os.listdir()"), b'False\r\n')

    def test_format_empties_the_flash(self):
        board = start_board(self, self.flash)
        self.assertEqual(board.command(FORMAT), b'')
        self.assertEqual(os.listdir(self.flash), [])
        self.assertEqual(board.command(b'import os; os.listdir()'), b'[]\r\n')
        board.write(b'import machine; machine.reset()\n\r')
        board.read_until(b'### System.Started\r\n', 15)
        board.read_until(b'>>> ')
        # Only the firmware's own temporary file comes back; turnoff_pins still exists without
        # the library.
        self.assertEqual(os.listdir(self.flash), ['system.run.temp.py'])
        self.assertEqual(board.command(b'turnoff_pins()'), b'')
        self.assertEqual(board.stop(), 0)
        board = start_board(self, self.flash)
        self.assertEqual(board.command(b'import os; os.listdir()'), b"['system.run.temp.py']\r\n")


def python_string_body(text, quote="'"):
    """The body of a Python string literal holding text, in printable ASCII, as the host writes it."""
    out = []
    for c in text:
        code = ord(c)
        if c in ('\\', quote):
            out.append('\\' + c)
        elif c in '\n\r\t':
            out.append({'\n': '\\n', '\r': '\\r', '\t': '\\t'}[c])
        elif code < 0x20 or code == 0x7f:
            out.append('\\x%02x' % code)
        elif code < 0x80:
            out.append(c)
        elif code < 0x10000:
            out.append('\\u%04x' % code)
        else:
            out.append('\\U%08x' % code)
    return ''.join(out)


class UpdateTests(unittest.TestCase):
    """The library's update.py, driven through its dialogue as the host drives it."""

    def run_update(self, board, model):
        lib = os.path.join(LIBRARY, model, 'v1.27.0')
        with open(os.path.join(lib, 'update.py')) as f:
            program = f.read().splitlines()
        with open(os.path.join(lib, 'versions.json')) as f:
            versions = list(json.load(f).items())
        board.start_program([python_string_body(line).encode() for line in program])
        board.write(b'e:### NextFile\n\r')
        opened, lines, name, version = [], [], '', ''
        while True:
            line = board.read_until(b'\r\n', 10)[:-2].decode()
            if line.startswith('### OrvexCODE.Version:'):
                on_board = line.split(':', 1)[1].strip().split('=')[1].strip()
                if on_board != version:
                    with open(os.path.join(lib, name)) as f:
                        lines = f.read().splitlines()
                    opened.append(name)
                    board.write(('o:' + python_string_body(name) + '\n\r').encode())
                else:
                    board.write(b'e:### NextFile\n\r')
            elif line.startswith('### NextFile'):
                if versions:
                    (name, entry), versions = versions[0], versions[1:]
                    version = entry['Version']
                    board.write(('v:' + python_string_body(name) + '\n\r').encode())
                else:
                    board.write(b'r:\n\r')
                    break
            elif line.startswith('### NextLine'):
                if lines:
                    board.write(('w:' + python_string_body(lines.pop(0)) + '\n\r').encode())
                else:
                    board.write(('c:' + python_string_body(name) + '\n\r').encode())
        board.read_until(b'>>> ')
        return opened

    def test_update_rewrites_exactly_the_outdated_files(self):
        flash = tempfile.mkdtemp(prefix='boardsim-')
        self.addCleanup(shutil.rmtree, flash)
        board = start_board(self, flash)
        # The factory library is older than the one shipped with the program in two files.
        self.assertEqual(self.run_update(board, 'Dex'), ['pins.py', 'values.py'])
        for name in library_files('Dex'):
            with open(os.path.join(flash, name)) as f, open(os.path.join(LIBRARY, 'Dex', 'v1.27.0', name)) as g:
                self.assertEqual(f.read(), g.read(), name)
        self.assertFalse([n for n in os.listdir(flash) if n.endswith('.new')])
        # A second run finds nothing to do, and the new library works.
        self.assertEqual(self.run_update(board, 'Dex'), [])
        out = board.command(b'import values; values.demo(2, 0.05)')
        self.assertRegex(out, rb'^(### System\.Line\.Button:[01]\r\n### System\.Line\.Light:\d+\r\n){2}$')

    def test_missing_file_is_written(self):
        flash = tempfile.mkdtemp(prefix='boardsim-')
        self.addCleanup(shutil.rmtree, flash)
        board = start_board(self, flash, '--model', 'kal')
        board.command(b"import os; os.remove('disk.py')")
        self.assertEqual(self.run_update(board, 'Kal'), ['pins.py', 'disk.py', 'values.py'])
        self.assertEqual(board.command(b"import disk; disk.run('boot.py'); turnoff_pins()"), b'')


RAW_HEADER = b'raw REPL; CTRL-B to exit\r\n'
FIRMWARES = ('maker', 'stock')


def fresh_flash(testcase, files=None):
    """A flash folder for one board; with `files` it holds exactly those (no factory files)."""
    flash = tempfile.mkdtemp(prefix='boardsim-')
    testcase.addCleanup(shutil.rmtree, flash)
    for name, text in (files or {}).items():
        with open(os.path.join(flash, name), 'w') as f:
            f.write(text)
    return flash


# The friendly prompt's start: banner, help line, prompt.
BANNER_AND_PROMPT = rb'MicroPython v[^\r\n]*; ESP32 module with ESP32\r\nType "help\(\)" for more information\.\r\n>>> '


class RawHost:
    """Drives the raw REPL and raw-paste mode by the documented protocol, as the interpreter's own
    host tools do; any deviation from it fails."""

    def __init__(self, board):
        self.board = board
        self.grants = 0  # window grants ("\x01") seen during the last raw-paste transfer

    def enter(self):
        self.board.write(b'\r\x03\r\x01')
        self.board.read_until(RAW_HEADER + b'>')

    def follow(self):
        """Reads the framing after the code was taken: output, error, prompt."""
        out = self.board.read_until(b'\x04')[:-1]
        err = self.board.read_until(b'\x04')[:-1]
        if self.board.read_exact(1) != b'>':
            raise AssertionError('no raw REPL prompt after %r %r' % (out, err))
        return out, err

    def exec_plain(self, code):
        self.board.write(code + b'\x04')
        ok = self.board.read_exact(2)
        if ok != b'OK':
            raise AssertionError('raw REPL answered %r' % ok)
        return self.follow()

    def exec_paste(self, code):
        b = self.board
        b.write(b'\x05A\x01')
        answer = b.read_exact(2)
        if answer != b'R\x01':
            raise AssertionError('raw-paste not entered: %r' % answer)
        window = struct.unpack('<H', b.read_exact(2))[0]
        remain, i, self.grants = window, 0, 0
        while i < len(code):
            # Never more than the board has granted: a board that grants too little stalls here.
            while remain == 0 or b.waiting():
                c = b.read_exact(1, 5)
                if c == b'\x01':
                    remain += window
                    self.grants += 1
                elif c == b'\x04':
                    b.write(b'\x04')
                    return self.follow()
                else:
                    raise AssertionError('unexpected %r during raw-paste' % c)
            chunk = code[i:i + remain]
            b.write(chunk)
            remain -= len(chunk)
            i += len(chunk)
        b.write(b'\x04')
        tail = b.read_until(b'\x04')
        self.grants += tail.count(b'\x01')
        if tail.replace(b'\x01', b'') != b'\x04':
            raise AssertionError('end of raw-paste answered with %r' % tail)
        return self.follow()


class RawReplTests(unittest.TestCase):
    """The raw REPL and raw-paste mode, which carry any byte in both firmware modes."""

    def start(self, firmware, *args, files=None):
        board = start_board(self, fresh_flash(self, files), '--firmware', firmware, *args)
        host = RawHost(board)
        host.enter()
        return board, host

    def test_code_runs_with_output_and_error_framed(self):
        korean = '안녕하세요'.encode()
        cases = [
            ('output, no error', b'print(1)\nprint("' + korean + b'")', b'1\r\n' + korean + b'\r\n', b''),
            ('output, then an uncaught exception', b'print(1)\n1/0', b'1\r\n',
             b'Traceback (most recent call last):\r\n  File "<stdin>", line 2, in <module>\r\n'
             b'ZeroDivisionError: divide by zero\r\n'),
            ('code is a whole file: an expression prints nothing', b'x = 6\nx * 7', b'', b''),
            ('syntax error', b'x = (1,\nprint(2', b'', re.compile(rb'^Traceback[^\x04]*SyntaxError')),
        ]
        for firmware in FIRMWARES:
            board, host = self.start(firmware)
            for transfer in ('plain', 'paste'):
                for name, code, out, err in cases:
                    with self.subTest(firmware=firmware, transfer=transfer, case=name):
                        got_out, got_err = host.exec_plain(code) if transfer == 'plain' else host.exec_paste(code)
                        self.assertEqual(got_out, out)
                        if isinstance(err, bytes):
                            self.assertEqual(got_err, err)
                        else:
                            self.assertRegex(got_err, err)

    def test_raw_paste_flow_control_carries_a_large_program_intact(self):
        # Korean text, quotes, backslashes and tabs in a program of many windows.
        text = ''.join('%d 줄: 안녕하세요, 보드! "따옴표" \\ 탭\t끝 ' % i for i in range(150))
        code = ('t = %r\nprint(len(t))\nprint(t)\n' % text).encode()
        self.assertGreater(len(code), 40 * 128)
        for firmware in FIRMWARES:
            with self.subTest(firmware=firmware):
                board, host = self.start(firmware)
                out, err = host.exec_paste(code)
                self.assertEqual(err, b'')
                self.assertEqual(out, ('%d\r\n%s\r\n' % (len(text), text)).encode())
                # The size announced, one window granted at once, then one per window consumed.
                self.assertEqual(host.grants, 1 + len(code) // 128)

    def test_control_keys(self):
        board, host = self.start('maker')
        b = board
        # Ctrl-C empties the line taken so far; Ctrl-A starts the raw REPL afresh.
        self.assertEqual(host.exec_plain(b'print(5)\x03print(6)'), (b'6\r\n', b''))
        b.write(b'print(7)\x01')
        self.assertEqual(b.read_until(b'>'), b'\r\n' + RAW_HEADER + b'>')
        # A raw-paste command other than "A" is not understood.
        b.write(b'\x05B\x01')
        self.assertEqual(b.read_exact(2), b'R\x00')
        # Ctrl-C in place of the end of raw-paste data aborts without running anything.
        b.write(b'\x05A\x01')
        self.assertEqual(b.read_exact(5), b'R\x01\x80\x00\x01')
        b.write(b'print(8)\x03')
        self.assertEqual(b.read_until(b'>'), b'\x04\x04KeyboardInterrupt: \r\n\x04>')
        self.assertEqual(host.exec_plain(b'print(9)'), (b'9\r\n', b''))
        # Ctrl-B goes back to the friendly prompt.
        b.write(b'\x02')
        self.assertRegex(b.read_until(b'>>> '), b'^\r\n' + BANNER_AND_PROMPT + b'$')
        self.assertEqual(b.command(b'print(10)'), b'10\r\n')

    def test_ctrl_c_interrupts_running_code_and_the_raw_repl_stays(self):
        board, host = self.start('stock')
        cases = [
            ('sleeping loop', b'import time\nwhile True:\n    time.sleep(0.1)'),
            ('loop that never yields', b'while True:\n    pass'),
        ]
        for name, code in cases:
            with self.subTest(name):
                board.write(code + b'\x04')
                self.assertEqual(board.read_exact(2), b'OK')
                time.sleep(0.3)
                board.write(b'\x03')
                out, err = host.follow()
                self.assertEqual(out, b'')
                self.assertRegex(err, rb'^Traceback \(most recent call last\):\r\n.*\r\nKeyboardInterrupt: \r\n$')
                self.assertEqual(host.exec_plain(b'print(2)'), (b'2\r\n', b''))

    def test_soft_reset_runs_boot_py_and_returns_to_the_raw_repl(self):
        files = {'boot.py': 'print("boot")\n', 'main.py': 'print("main")\n'}
        for firmware, marker in (('maker', b'### System.Started\r\n'), ('stock', b'')):
            with self.subTest(firmware=firmware):
                board, host = self.start(firmware, files=files)
                host.exec_plain(b'x = 1')
                board.write(b'\x04')
                self.assertEqual(board.read_until(RAW_HEADER + b'>', 15),
                                 b'OK\r\nMPY: soft reboot\r\nboot\r\n' + marker + RAW_HEADER + b'>')
                out, err = host.exec_plain(b'print(x)')
                self.assertIn(b'NameError', err)

    def test_a_board_without_raw_paste_refuses_it(self):
        board, host = self.start('maker', '--no-raw-paste')
        board.write(b'\x05A\x01')
        self.assertEqual(board.read_exact(2), b'R\x00')
        # Nothing follows the refusal: the host goes on with the plain raw REPL.
        self.assertEqual(board.drain(0.3), b'')
        self.assertEqual(host.exec_plain('print("한")'.encode()), ('한\r\n'.encode(), b''))


class StartOrderTests(unittest.TestCase):
    """What a start prints, in order, with a boot.py and a main.py that print."""

    def test_power_up_and_soft_reset(self):
        files = {'boot.py': 'print("boot")\n', 'main.py': 'print("main")\n'}
        banner = BANNER_AND_PROMPT
        cases = [
            ('maker', 'power-up', rb'^' + banner.replace(b'>>> ', b'') +
             rb'boot\r\n### System\.Started\r\n### System\.MainIsRunning\r\nmain\r\n>>> $'),
            ('maker', 'Ctrl-D', rb'^\r\nMPY: soft reboot\r\nboot\r\n### System\.Started\r\n'
             rb'### System\.MainIsRunning\r\nmain\r\n' + banner + b'$'),
            ('stock', 'power-up', rb'^boot\r\nmain\r\n' + banner + b'$'),
            ('stock', 'Ctrl-D', rb'^\r\nMPY: soft reboot\r\nboot\r\nmain\r\n' + banner + b'$'),
        ]
        boards = {}
        for firmware, start, expected in cases:
            with self.subTest(firmware=firmware, start=start):
                if start == 'power-up':
                    board = boards[firmware] = Board(fresh_flash(self, files), '--firmware', firmware)
                    self.addCleanup(lambda b=board: b.proc.poll() is None and b.stop())
                else:
                    board = boards[firmware]
                    board.write(b'\x04')
                self.assertRegex(board.read_until(b'>>> ', 20), expected)


class StockFirmwareTests(unittest.TestCase):

    def test_line_editor_keeps_only_printable_ascii(self):
        typed = 'print("a안\x07b")'.encode()
        for firmware, echo, output in (('stock', b'print("ab")', b'ab'),
                                       ('maker', 'print("a안b")'.encode(), 'a안b'.encode())):
            with self.subTest(firmware=firmware):
                board = start_board(self, fresh_flash(self), '--firmware', firmware)
                board.drain(0.05)
                board.write(typed + b'\r')
                self.assertEqual(board.read_until(b'>>> '), echo + b'\r\n' + output + b'\r\n>>> ')
                # input() reads through the same line editor.
                board.write(b'x = input("? ")\r')
                board.read_until(b'")\r\n? ')
                board.write(typed + b'\r')
                self.assertEqual(board.read_until(b'>>> '), echo + b'\r\n>>> ')
                self.assertEqual(board.command(b'print(x)'), echo + b'\r\n')

    def test_no_markers_and_turnoff_pins_comes_from_the_library(self):
        board = Board(fresh_flash(self), '--firmware', 'stock')
        self.addCleanup(lambda: board.proc.poll() is None and board.stop())
        self.assertNotIn(b'###', board.read_until(b'>>> ', 20))
        self.assertEqual(board.command(b'turnoff_pins()'), b'')
        blank = start_board(self, fresh_flash(self), '--firmware', 'stock', '--blank')
        self.assertIn(b'NameError', blank.command(b'turnoff_pins()'))


class DeviceTests(unittest.TestCase):

    def test_output_while_no_host_has_the_device_open_is_dropped(self):
        flash = fresh_flash(self)
        board = start_board(self, flash)
        board.drain(0.05)
        # The host's last line still reaches the board; what the board prints after it is lost.
        board.write(b"import time; time.sleep(0.3); f = open('ran.txt', 'w'); f.close(); print('unheard')\r")
        os.close(board.fd)
        time.sleep(1.0)
        self.assertTrue(os.path.exists(os.path.join(flash, 'ran.txt')))
        board.open()
        board.received = b''
        self.assertEqual(board.drain(0.3), b'')
        board.write(b'\r')
        self.assertEqual(board.read_until(b'>>> '), b'\r\n>>> ')


class PacingTests(unittest.TestCase):

    def echo_time(self, *args):
        flash = tempfile.mkdtemp(prefix='boardsim-')
        self.addCleanup(shutil.rmtree, flash)
        board = start_board(self, flash, *args)
        board.drain(0.1)
        line = b"s = '" + b'x' * 2040 + b"'"
        t0 = time.monotonic()
        board.write(line + b'\r')
        board.read_until(b'>>> ', 30)
        return time.monotonic() - t0, len(line) + 1

    def test_baud_rate_limits_the_line(self):
        paced, size = self.echo_time('--baud', '9600')
        unpaced, _ = self.echo_time()
        physical = size / 960.0
        # The echo of each byte follows it on the other wire, so the whole takes about the time
        # the bytes need on one wire.
        self.assertGreater(paced, physical * 0.95)
        self.assertLess(unpaced, paced)
        sys.stderr.write('2 KB echo: %.2f s at 9600 baud (physical limit %.2f s), %.2f s unpaced\n'
                         % (paced, physical, unpaced))



class FileClient:
    """A small host client of the board's files, written from the raw REPL's documented commands
    as the interpreter's own host tools use them: open the target, write chunks given as bytes
    literals, close; read back by printing chunks; list with os.ilistdir."""

    CHUNK = 256

    def __init__(self, board):
        self.board = board
        self.raw = RawHost(board)
        self.raw.enter()

    def run(self, code):
        out, err = self.raw.exec_plain(code.encode())
        if err:
            raise AssertionError('board error for %r: %r' % (code, err))
        return out

    def put(self, name, data):
        self.run('f = open(%r, "wb")\nw = f.write' % name)
        for i in range(0, len(data), self.CHUNK):
            self.run('w(%r)' % data[i:i + self.CHUNK])
        self.run('f.close()')

    def get(self, name):
        self.run('f = open(%r, "rb")\nr = f.read' % name)
        data = b''
        while True:
            piece = eval(self.run('print(r(%d))' % self.CHUNK).decode())
            if not piece:
                break
            data += piece
        self.run('f.close()')
        return data

    def listing(self):
        """{name: size} of the root folder."""
        out = self.run('import os\nfor e in os.ilistdir("/"):\n print(repr((e[0], e[1], e[3])))')
        return {name: size for name, kind, size in (eval(line) for line in out.decode().splitlines())
                if kind == 0x8000}

    def missing_errno(self, name):
        """The errno os.stat raises for a name that does not exist (a host tool's test before a copy)."""
        return int(self.run('import os\ntry:\n os.stat(%r)\n print(0)\nexcept OSError as e:\n print(e.args[0])' % name))


def reopen_native(board, timeout=5.0):
    """Waits for a native-USB device to vanish and come back at its path, then opens it again."""
    end = time.monotonic() + timeout
    while os.path.exists(board.device):
        if time.monotonic() > end:
            raise AssertionError('the device did not vanish')
        time.sleep(0.02)
    gone = time.monotonic()
    try:
        os.close(board.fd)
    except OSError:
        pass
    while not os.path.exists(board.device):
        if time.monotonic() > end:
            raise AssertionError('the device did not come back')
        time.sleep(0.02)
    back = time.monotonic()
    board.open()
    return back - gone


class StrictBoardTests(unittest.TestCase):
    """What the real board does that host tools and students' programs rely on, behind a USB serial
    bridge and behind the chip's own USB."""

    def test_host_client_copies_a_file_there_and_back_and_lists_sizes(self):
        data = ('# 새 파일\n' + ''.join('print(%d)\n' % i for i in range(300))).encode() + bytes(range(256))
        for usb in ('uart', 'native'):
            with self.subTest(usb=usb):
                board = start_board(self, fresh_flash(self), '--usb', usb)
                client = FileClient(board)
                self.assertEqual(client.missing_errno('new.bin'), 2)
                client.put('new.bin', data)
                self.assertEqual(client.get('new.bin'), data)
                listing = client.listing()
                self.assertEqual(listing['new.bin'], len(data))
                self.assertEqual(listing['boot.py'], os.path.getsize(os.path.join(FACTORY, 'Dex', 'boot.py')))

    def test_errors_platform_and_uname_are_the_real_boards(self):
        board = start_board(self, fresh_flash(self))
        cases = [
            (b"open('missing.txt')", b'OSError: [Errno 2] ENOENT'),
            (b"import os; os.mkdir('d'); os.mkdir('d')", b'OSError: [Errno 17] EEXIST'),
            (b"import os; os.remove('missing.txt')", b'OSError: [Errno 2] ENOENT'),
            (b"import sys; print(sys.platform)", b'esp32\r\n'),
            (b"from sys import platform; print(platform)", b'esp32\r\n'),
            (b"import os; print(os.uname()[0], os.uname()[2])", b'esp32 1.27.0\r\n'),
            (b"import os; print(os.stat('boot.py')[6])",
             b'%d\r\n' % os.path.getsize(os.path.join(FACTORY, 'Dex', 'boot.py'))),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertIn(expected, board.command(line))

    def test_a_hard_reset_prints_the_boot_rom_lines_then_starts(self):
        control = os.path.join(fresh_flash(self), 'reset')
        board = start_board(self, fresh_flash(self), '--reset-control', control)
        board.drain(0.05)
        for how in ('reset control', 'signal'):
            with self.subTest(how=how):
                start = time.monotonic()
                if how == 'signal':
                    board.proc.send_signal(signal.SIGUSR1)
                else:
                    with open(control, 'wb') as f:
                        f.write(b'r')
                rom = board.read_until(b'entry 0x', 5)
                self.assertRegex(rom, rb'^ets [^\r]*\r\n\r\nrst:0x1 \(POWERON_RESET\),boot:0x13 \(SPI_FAST_FLASH_BOOT\)\r\n')
                board.read_until(BANNER, 10)
                self.assertGreater(time.monotonic() - start, 0.25)
                board.read_until(b'>>> ', 10)
        board.write(b'import machine; machine.reset()\r')
        self.assertIn(b'rst:0xc (SW_CPU_RESET)', board.read_until(BANNER, 10))

    def test_native_usb_vanishes_at_a_reset_and_keeps_its_last_256_bytes(self):
        board = start_board(self, fresh_flash(self), '--usb', 'native')
        self.assertTrue(os.path.islink(board.device))
        path = board.device
        board.drain(0.05)
        board.write(b'import machine; machine.reset()\r')
        away = reopen_native(board)
        self.assertGreater(away, 0.5)
        self.assertEqual(board.device, path)
        # The boot ROM's lines (longer than 256 bytes) came while the device was away: only their
        # last 256 bytes were kept. The firmware's start may come before or after the host is back.
        kept = board.read_until(b'>>> ', 10)
        self.assertNotIn(b'ets ', kept)
        rom_tail = kept[:kept.index(b'entry 0x400805cc\r\n') + len(b'entry 0x400805cc\r\n')]
        self.assertLessEqual(len(rom_tail), 256, kept)
        self.assertRegex(kept, BANNER)
        self.assertEqual(board.command(b'print(6 * 7)'), b'42\r\n')

    def test_sleep_us_keeps_to_the_asked_time(self):
        board = start_board(self, fresh_flash(self))
        board.command(b'import time')
        ratios = []
        for _ in range(3):
            out = board.command(b"t = time.ticks_ms(); [time.sleep_us(5000) for i in range(20)] and None; "
                                b"print(time.ticks_diff(time.ticks_ms(), t))")
            ratios.append(int(out.split()[-1]) / 100.0)
        ratio = sorted(ratios)[1]
        # How close it keeps to the time is a figure, printed, not asserted: a loaded machine
        # stretches every wait. A wait never ends early.
        sys.stderr.write('20 x sleep_us(5000): median %.3f of the asked time\n' % ratio)
        self.assertGreater(min(ratios), 0.99)


if __name__ == '__main__':
    unittest.main(verbosity=2)
