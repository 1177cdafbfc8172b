#!/usr/bin/env python3
# Prints the kitty keyboard flags of the main and the alternate screen, and
# whether the terminal reports focus changes (DECRQM of mode 1004).
import os, sys, termios, tty, select, re
fd = sys.stdin.fileno()
old = termios.tcgetattr(fd)
tty.setraw(fd)
def ask(question=b"\x1b[?u", answer=rb"\x1b\[\?(\d+)u"):
    os.write(1, question + b"\x1b[c")
    data = b""
    while not re.search(rb"\x1b\[\?[0-9;]*c", data):
        r, _, _ = select.select([fd], [], [], 2)
        if not r: break
        data += os.read(fd, 100)
    m = re.search(answer, data)
    return m.group(1).decode() if m else "none"
try:
    main = ask()
    focus = ask(b"\x1b[?1004$p", rb"\x1b\[\?1004;(\d)\$y")
    os.write(1, b"\x1b[?1049h")
    alt = ask()
    os.write(1, b"\x1b[?1049l")
finally:
    termios.tcsetattr(fd, termios.TCSADRAIN, old)
focus = {"1": "on", "2": "off"}.get(focus, focus)
print(f"key flags: main {main} alternate {alt} focus reports {focus}")
