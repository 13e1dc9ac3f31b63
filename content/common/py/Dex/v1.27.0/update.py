# @version 1.0.0
# Library updater. The host types this program in and runs it; it then reads one command line
# at a time and answers each with one marker line:
#   e:TEXT  prints TEXT             v:FILE  "### OrvexCODE.Version:FILE=VERSION"
#   o:FILE  opens FILE for writing  w:LINE  writes LINE        (both answer "### NextLine")
#   c:FILE  closes FILE ("### NextFile")    r:  ends the update
# The host sends this text without doubling backslashes, so it must contain none.
import sys
import os

NL = chr(10)
CR = chr(13)
MARK = '# @version '


def board_version(name):
    try:
        f = open(name)
    except OSError:
        return ''
    version = ''
    for _ in range(3):
        line = f.readline()
        if line.startswith(MARK):
            version = line[len(MARK):].strip()
            break
    f.close()
    return version


def update():
    out = None
    name = ''
    while True:
        line = sys.stdin.readline()
        line = line.strip(CR + NL)
        if len(line) < 2:
            continue
        cmd = line[:2]
        arg = line[2:]
        if cmd == 'e:':
            print(arg)
        elif cmd == 'v:':
            print('### OrvexCODE.Version:' + arg + '=' + board_version(arg))
        elif cmd == 'o:':
            name = arg
            # The new text goes to a side file first, so that an update broken off half way
            # leaves the old file in place.
            out = open(name + '.new', 'w')
            print('### NextLine')
        elif cmd == 'w:':
            if out is not None:
                out.write(arg + NL)
            print('### NextLine')
        elif cmd == 'c:':
            if out is not None:
                out.close()
                out = None
                try:
                    os.remove(name)
                except OSError:
                    pass
                os.rename(name + '.new', name)
            print('### NextFile')
        elif cmd == 'r:':
            print('Library update finished.')
            return


update()
