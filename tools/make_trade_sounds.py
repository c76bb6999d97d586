#!/usr/bin/env python3
"""Writes the trade windows' sounds into <folder>/sound/: short chimes drawn from sine tones,
one per event, as 16-bit mono RIFF/WAVE files."""
import math
import struct
import sys
from pathlib import Path

RATE = 22050

# Each sound: a list of (frequency in Hz, length in seconds) notes.
SOUNDS = {
    "deal_build.wav": [(880, 0.09), (1320, 0.14)],      # a position opened: rising
    "deal_close.wav": [(1320, 0.09), (880, 0.14)],      # a position closed: falling
    "pending_order.wav": [(988, 0.08), (988, 0.08)],    # a pending order: two equal notes
    "pl_set.wav": [(1175, 0.12)],                       # stop-loss/take-profit set: one note
    "margin_warn.wav": [(440, 0.15), (330, 0.15), (440, 0.15)],  # margin warning: low, urgent
}


def tone(freq, seconds):
    n = int(RATE * seconds)
    fade = max(1, int(RATE * 0.01))
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - i) / fade)
        out.append(int(12000 * env * math.sin(2 * math.pi * freq * i / RATE)))
    return out


def wav(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = Path(sys.argv[1]) / "sound"
    folder.mkdir(parents=True, exist_ok=True)
    for name, notes in SOUNDS.items():
        samples = []
        for freq, seconds in notes:
            samples += tone(freq, seconds)
        (folder / name).write_bytes(wav(samples))


if __name__ == "__main__":
    main()
