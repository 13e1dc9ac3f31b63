# The flash's block device, as the firmware offers it for formatting.


class FlashBdev:
    SEC_SIZE = 4096

    def __init__(self, blocks):
        self.blocks = blocks

    def ioctl(self, op, arg):
        if op == 4:
            return self.blocks
        if op == 5:
            return self.SEC_SIZE
        return 0


bdev = FlashBdev(512)
