# @version 1.0.0
# Runs at every start of the board, before the prompt appears.
from pins import turnoff_pins
