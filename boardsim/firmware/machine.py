# The parts of the board's `machine` module that lessons use. Outputs keep their state so that
# programs can read it back; the push button on pin 0 and the light sensor change over time.

import time
import _bs

BUTTON_PIN = 0
PWRON_RESET = 1
HARD_RESET = 2
WDT_RESET = 3
DEEPSLEEP_RESET = 4
SOFT_RESET = 5

_pins = {}
_pwms = []


class Pin:
    IN = 1
    OUT = 3
    OPEN_DRAIN = 7
    PULL_UP = 2
    PULL_DOWN = 1
    IRQ_RISING = 1
    IRQ_FALLING = 2

    # Every Pin object for the same number shares one state, [mode, value, pull], as all of them
    # stand for the same wire.
    def __init__(self, id, mode=-1, pull=-1, value=None):
        self._id = id
        self._state = _pins.get(id)
        if self._state is None:
            self._state = _pins[id] = [self.IN, 0, -1]
        self.init(mode, pull, value)

    def init(self, mode=-1, pull=-1, value=None):
        if mode != -1:
            self._state[0] = mode
        if pull != -1:
            self._state[2] = pull
        if value is not None:
            self._state[1] = 1 if value else 0

    def value(self, v=None):
        mode, value, pull = self._state
        if v is None:
            if mode == self.IN:
                if self._id == BUTTON_PIN:
                    return _bs.button()
                return 1 if pull == self.PULL_UP else 0
            return value
        self._state[1] = 1 if v else 0

    def __call__(self, v=None):
        return self.value(v)

    def on(self):
        self._state[1] = 1

    def off(self):
        self._state[1] = 0

    def irq(self, handler=None, trigger=3):
        return None

    def __repr__(self):
        return 'Pin(%s)' % (self._id,)


class ADC:
    ATTN_0DB = 0
    ATTN_2_5DB = 1
    ATTN_6DB = 2
    ATTN_11DB = 3
    WIDTH_9BIT = 0
    WIDTH_10BIT = 1
    WIDTH_11BIT = 2
    WIDTH_12BIT = 3

    def __init__(self, pin, atten=None):
        self._pin = pin

    def atten(self, a):
        pass

    def width(self, w):
        pass

    def read_u16(self):
        # A slowly changing light level: a triangle wave with a period of ten seconds.
        t = time.ticks_ms() % 10000
        level = t if t < 5000 else 10000 - t
        return level * 65535 // 5000

    def read(self):
        return self.read_u16() >> 4

    def read_uv(self):
        return self.read_u16() * 3300000 // 65535


class PWM:
    def __init__(self, pin, freq=5000, duty=0, duty_u16=None):
        self._pin = pin
        self._freq = freq
        self._duty = duty if duty_u16 is None else duty_u16 >> 6
        _pwms.append(self)

    def freq(self, f=None):
        if f is None:
            return self._freq
        self._freq = f

    def duty(self, d=None):
        if d is None:
            return self._duty
        self._duty = d

    def duty_u16(self, d=None):
        if d is None:
            return self._duty << 6
        self._duty = d >> 6

    def deinit(self):
        self._duty = 0


def turnoff_pins():
    """Switches every output off."""
    for state in _pins.values():
        if state[0] != Pin.IN:
            state[1] = 0
    for p in _pwms:
        p._duty = 0


def reset():
    _bs.reset(False)


def soft_reset():
    _bs.reset(True)


def reset_cause():
    return PWRON_RESET


def freq(f=None):
    return 240000000


def unique_id():
    return b'\x24\x0a\xc4\x5e\x21\x70'


def idle():
    time.sleep_ms(1)


def disable_irq():
    return 0


def enable_irq(state=0):
    pass
