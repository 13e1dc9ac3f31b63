# @version 1.1.0
# Library updater. The host types this program in and runs it; it then reads one command line
# at a time and answers each with one marker line:
#   e:TEXT  prints TEXT             v:FILE  "### OrvexCODE.Version:FILE=VERSION"
#   o:FILE  opens FILE for writing  w:LINE  writes LINE        (both answer "### NextLine")
#   c:FILE  closes FILE ("### NextFile")    r:  ends the update
# Every argument comes as the body of a Python string literal, all printable ASCII, which
# unescape() turns back into the exact text, so that tabs, quotes, backslashes and Korean text
# arrive as they are in the library. A backslash starts an escape: "n", "r" and "t" stand for the
# line feed, carriage return and tab; "x", "u" and "U" are followed by the character's code in 2, 4
# or 8 hexadecimal digits; any other character after it stands for itself (a backslash or quote).
import sys
import os

NL = chr(10)
CR = chr(13)
BS = chr(92)
MARK = '# @version '
# The escapes that stand for one character; any other escaped character stands for itself.
NAMED = {'n': NL, 'r': CR, 't': chr(9)}
# The escapes followed by a character code in hexadecimal digits, and how many digits.
CODED = {'x': 2, 'u': 4, 'U': 8}


def unescape(text):
    out = ''
    start = 0
    while True:
        i = text.find(BS, start)
        if i < 0 or i + 1 >= len(text):
            return out + text[start:]
        out += text[start:i]
        kind = text[i + 1]
        digits = CODED.get(kind, 0)
        if digits:
            out += chr(int(text[i + 2:i + 2 + digits], 16))
        else:
            out += NAMED.get(kind, kind)
        start = i + 2 + digits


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
        arg = unescape(line[2:])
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
