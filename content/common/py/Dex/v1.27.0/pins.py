# @version 1.1.0
# The board's output pins.
from machine import Pin

LED = 2
OUTPUTS = (2, 4, 5, 12, 13, 14, 15, 16, 17, 18, 19, 23, 25, 26, 27, 32, 33)


def led(on):
    Pin(LED, Pin.OUT).value(1 if on else 0)


def turnoff_pins():
    """Switches every output of the board off."""
    for n in OUTPUTS:
        Pin(n, Pin.OUT, value=0)
