# @version 1.0.0
# The board's output pins.
from machine import Pin

LED = 25
OUTPUTS = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25)


def turnoff_pins():
    """Switches every output of the board off."""
    for n in OUTPUTS:
        Pin(n, Pin.OUT, value=0)
