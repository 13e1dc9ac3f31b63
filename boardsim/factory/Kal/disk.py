# @version 1.0.0
# Running program files stored on the board.


def run(filename):
    """Runs a file from the flash as a program of its own."""
    f = open(filename)
    source = f.read()
    f.close()
    exec(compile(source, filename, 'exec'), {'__name__': '__main__'})
