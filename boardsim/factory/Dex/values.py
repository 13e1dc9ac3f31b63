# @version 1.0.0
# Named values for the coding window: every line "### System.Line.NAME:VALUE" that the board
# prints becomes an event of that name in the window instead of terminal text.
import time
from machine import Pin, ADC

BUTTON = 0
LIGHT = 36


def send(name, value):
    print('### System.Line.%s:%s' % (name, value))

