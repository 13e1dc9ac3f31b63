# Glue between the simulator and Python: running code typed at the prompt, waiting, reading a
# line of input, and the file-system format that the real firmware gets from FAT.

import sys
import io
import micropython
import _bs
import __main__


def _print_exception(e):
    # Frames of the firmware's own Python code are left out, as a real board's firmware is
    # compiled code that never appears in a traceback.
    buf = io.StringIO()
    sys.print_exception(e, buf)
    for line in buf.getvalue().split('\n'):
        if line and '"<firmware>"' not in line:
            print(line)


def _drop_pending_interrupt():
    # A Ctrl-C that arrived just as the code finished is raised at the next backward jump; take
    # it here so that it does not hit the next piece of code.
    try:
        for _ in range(4):
            pass
    except KeyboardInterrupt:
        pass


def run(src, filename, mode, raw=False):
    """Runs code as the prompt does; returns 1 when the code asked for a soft reset and 2 when it
    ended with an uncaught exception. For the raw REPL (`raw`) the traceback is preceded by the
    byte 4 that ends the program's output."""
    code = 0
    try:
        micropython.kbd_intr(3)
        try:
            if mode == 'file':
                f = open(filename)
                src = f.read()
                f.close()
                mode = 'exec'
            exec(compile(src, filename, mode), __main__.__dict__)
        except SystemExit:
            code = 1
        except BaseException as e:
            code = 2
            if raw:
                sys.stdout.write('\x04')
            _print_exception(e)
    except KeyboardInterrupt:
        pass
    micropython.kbd_intr(-1)
    _drop_pending_interrupt()
    return code


def _interrupted():
    # The simulator has scheduled a KeyboardInterrupt; the loop's backward jump raises it here.
    _bs.ack()
    for _ in range(4):
        pass


def sleep_ms(ms):
    if _bs.sleep_ms(ms):
        _interrupted()


def sleep(seconds):
    sleep_ms(seconds * 1000)


def sleep_us(us):
    sleep_ms(us / 1000)


def input(prompt=''):
    while True:
        line = _bs.readline(prompt)
        if line is not None:
            return line
        _interrupted()
        prompt = ''


class VfsFat:
    """Only what formatting the flash needs: mkfs empties it."""

    def __init__(self, bdev):
        self.bdev = bdev

    @staticmethod
    def mkfs(bdev):
        _bs.format()
