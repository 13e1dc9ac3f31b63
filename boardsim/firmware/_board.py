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
    # Short waits are timed to the microsecond, as the firmware's busy-wait does.
    if _bs.sleep_us(us):
        _interrupted()


_TICKS_PERIOD = None


def ticks_us():
    global _TICKS_PERIOD
    if _TICKS_PERIOD is None:
        import time
        _TICKS_PERIOD = time.ticks_add(0, -1) + 1
    return _bs.ticks_us() % _TICKS_PERIOD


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


# The file system behind the board is the interpreter's host folder, whose errors carry the
# WebAssembly runtime's numbers; the real board's firmware uses MicroPython's (those of Linux).
_ERRNO = {44: 2, 20: 17, 54: 20, 31: 21, 55: 39, 28: 22, 2: 13, 8: 9, 29: 5, 51: 28, 63: 1,
          10: 16, 43: 19, 6: 11, 48: 12}


def real_errno(fn):
    def call(*args, **kwargs):
        try:
            return fn(*args, **kwargs)
        except OSError as e:
            if e.args and isinstance(e.args[0], int) and e.args[0] in _ERRNO:
                raise OSError(_ERRNO[e.args[0]])
            raise
    return call


def sized_ilistdir(ilistdir, stat):
    """os.ilistdir as the board's FAT file system gives it: (name, type, inode, size)."""
    def listing(path=''):
        folder = path.decode() if isinstance(path, bytes) else path
        for entry in ilistdir(path):
            name, kind = entry[0], entry[1]
            size = 0
            if kind == 0x8000:
                full = name.decode() if isinstance(name, bytes) else name
                if folder not in ('', '.'):
                    full = folder.rstrip('/') + '/' + full
                try:
                    size = stat(full)[6]
                except OSError:
                    pass
            yield (name, kind, 0, size)
    return listing


def uname():
    import sys
    version = sys.version.split('MicroPython ')[-1]
    machine = 'ESP32 module with ESP32' if _bs.model() == 'dex' else 'Kal module with Kal'
    return ('esp32', 'esp32', version.split(' on ')[0].lstrip('v'), version, machine)


class Sys:
    """The sys module as the board's firmware has it: the interpreter's own, but for platform."""
    platform = 'esp32'


def board_sys(real):
    s = Sys()
    for name in dir(real):
        if not name.startswith('__') and name != 'platform':
            setattr(s, name, getattr(real, name))
    s.__name__ = 'sys'
    return s
