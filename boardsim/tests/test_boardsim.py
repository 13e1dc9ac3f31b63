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
        self.fd = os.open(self.device, os.O_RDWR | os.O_NOCTTY)
        # The settings the host's serial port uses: 115200 baud, 8N1, raw.
        tty.setraw(self.fd)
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


class UpdateTests(unittest.TestCase):
    """The library's update.py, driven through its dialogue as the host drives it."""

    def run_update(self, board, model):
        lib = os.path.join(LIBRARY, model, 'v1.27.0')
        with open(os.path.join(lib, 'update.py')) as f:
            program = f.read().splitlines()
        with open(os.path.join(lib, 'versions.json')) as f:
            versions = list(json.load(f).items())
        board.start_program([line.replace("'", "\\'").encode() for line in program])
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
                    board.write(('o:' + name + '\n\r').encode())
                else:
                    board.write(b'e:### NextFile\n\r')
            elif line.startswith('### NextFile'):
                if versions:
                    (name, entry), versions = versions[0], versions[1:]
                    version = entry['Version']
                    board.write(('v:' + name + '\n\r').encode())
                else:
                    board.write(b'r:\n\r')
                    break
            elif line.startswith('### NextLine'):
                if lines:
                    board.write(('w:' + lines.pop(0).replace('\t', '    ') + '\n\r').encode())
                else:
                    board.write(('c:' + name + '\n\r').encode())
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


if __name__ == '__main__':
    unittest.main(verbosity=2)
