# Start-up of the simulated board's firmware. It runs once in every fresh interpreter, before
# boot.py: it makes the flash the root file system, loads the firmware's own modules, and puts in
# place what the interpreter lacks compared with the firmware of the real board.

def _firmware_init():
    import sys, os, vfs, builtins, micropython, time, _bs
    import __main__

    vfs.umount('/')
    vfs.mount(vfs.VfsPosix('/flash'), '/')
    os.chdir('/')
    sys.path[:] = ['', '.frozen', '/lib']
    micropython.kbd_intr(-1)

    # Firmware modules are built into a real board and never show up in its file system, so they
    # are loaded from source here and entered into sys.modules directly. The interpreter cannot
    # make new module objects, so a plain object carries the module's names.
    class FirmwareModule:
        pass

    def load(name):
        g = {'__name__': name}
        exec(compile(_bs.source(name), '<firmware>', 'exec'), g)
        m = FirmwareModule()
        for key in g:
            setattr(m, key, g[key])
        sys.modules[name] = m
        return m

    board = load('_board')
    machine = load('machine')
    load('flashbdev')

    # Waiting must let a Ctrl-C in at once, and must not keep the processor busy.
    time.sleep_ms = board.sleep_ms
    time.sleep = board.sleep
    time.sleep_us = board.sleep_us
    time.ticks_us = board.ticks_us
    sys.modules['utime'] = time

    # The real board's file-system errors, listings with sizes, platform and uname.
    builtins.open = board.real_errno(builtins.open)
    for name in ('remove', 'unlink', 'rename', 'mkdir', 'rmdir', 'stat', 'listdir', 'ilistdir', 'chdir',
                 'statvfs', 'getcwd'):
        if hasattr(os, name):
            setattr(os, name, board.real_errno(getattr(os, name)))
    os.ilistdir = board.sized_ilistdir(os.ilistdir, os.stat)
    os.uname = board.uname
    sys.modules['sys'] = board.board_sys(sys)
    builtins.input = board.input
    os.VfsFat = board.VfsFat

    # The maker's firmware defines turnoff_pins at the prompt; stock firmware leaves it to the
    # library's boot.py.
    if _bs.firmware() == 'maker':
        __main__.__dict__['turnoff_pins'] = machine.turnoff_pins
    _bs.register('run', board.run)

_firmware_init()
del _firmware_init
