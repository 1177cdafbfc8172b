#!/usr/bin/env python3
# Prints the kitty keyboard flags of the main and the alternate screen.
import os, sys, termios, tty, select, re
fd = sys.stdin.fileno()
old = termios.tcgetattr(fd)
tty.setraw(fd)
def ask():
    os.write(1, b"\x1b[?u\x1b[c")
    data = b""
    while not re.search(rb"\x1b\[\?[0-9;]*c", data):
        r, _, _ = select.select([fd], [], [], 2)
        if not r: break
        data += os.read(fd, 100)
    m = re.search(rb"\x1b\[\?(\d+)u", data)
    return m.group(1).decode() if m else "none"
try:
    main = ask()
    os.write(1, b"\x1b[?1049h")
    alt = ask()
    os.write(1, b"\x1b[?1049l")
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, old)
print(f"key flags: main {main} alternate {alt}")
