#!/usr/bin/env python3
"""Synthesises the program's short notification sounds (16-bit PCM mono, 22050 Hz).

Run: python3 tools/assets/make_sounds.py [output folder]
The default output folder is assets/quenbys_dhwani beside this tool's project.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def bell(freq, seconds, decay=6.0, partials=((1.0, 1.0), (2.0, 0.35), (3.0, 0.12))):
    """A struck tone: a few harmonics under an exponential decay."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t)
        s = sum(a * math.sin(2 * math.pi * freq * m * t) for m, a in partials)
        out.append(env * s)
    return out


def buzz(freq, seconds):
    """A soft low buzz: odd harmonics of a square wave, rounded off."""
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * freq * k * t) / k for k in (1, 3, 5, 7))
        out.append(s)
    return fade(out, 0.012, 0.03)


def glide(f0, f1, seconds, decay=4.0):
    """A tone whose pitch slides exponentially from f0 to f1."""
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (t / seconds)
        phase += 2 * math.pi * f / RATE
        out.append(math.exp(-decay * t) * (math.sin(phase) + 0.25 * math.sin(2 * phase)))
    return out


def tick(seconds=0.018):
    """A short dry click, like a print head stepping."""
    n = int(RATE * seconds)
    return [math.exp(-280 * (i / RATE)) * (math.sin(2 * math.pi * 2400 * i / RATE)
            + 0.5 * math.sin(2 * math.pi * 3700 * i / RATE)) for i in range(n)]


def mix_at(base, part, start_seconds, gain=1.0):
    """Adds part into base from start_seconds, growing base when needed."""
    start = int(RATE * start_seconds)
    need = start + len(part)
    if len(base) < need:
        base.extend([0.0] * (need - len(base)))
    for i, v in enumerate(part):
        base[start + i] += gain * v
    return base


def fade(samples, fade_in=0.006, fade_out=0.04):
    """Raised-cosine ramps at both ends so playback never starts or stops with a click."""
    n = len(samples)
    a = max(1, int(RATE * fade_in))
    b = max(1, int(RATE * fade_out))
    out = list(samples)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(min(b, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    return out


def note(name):
    """Equal-tempered frequency of a note such as 'C5' or 'F#6'."""
    steps = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3,
             "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((steps[pitch] + 12 * (octave - 4)) / 12)


def sequence(notes, step, tail, decay=6.0, gain=1.0):
    out = []
    for k, n in enumerate(notes):
        mix_at(out, bell(note(n), tail, decay), k * step, gain)
    return out


def write(path, samples, peak=0.6):
    samples = fade(samples)
    top = max(abs(v) for v in samples) or 1.0
    scale = peak * 32767 / top
    frames = b"".join(struct.pack("<h", int(round(v * scale))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def sounds():
    s = {}
    s["welcome.wav"] = sequence(["C5", "E5", "G5"], 0.14, 0.45, decay=7.0)
    s["incorrect pass.wav"] = buzz(140, 0.15) + silence(0.07) + buzz(140, 0.17)
    s["Zovo done.wav"] = sequence(["G5", "C6"], 0.12, 0.42, decay=8.0)
    s["added.wav"] = mix_at(bell(note("A5"), 0.12, 14.0), bell(note("E6"), 0.2, 12.0), 0.07)
    s["delete.wav"] = glide(900, 360, 0.3, decay=5.0)
    s["excel.wav"] = sequence(["D5", "F#5", "A5", "D6"], 0.08, 0.35, decay=9.0)
    s["pass changed.wav"] = sequence(["A5", "C#6", "E6"], 0.11, 0.36, decay=9.0, gain=0.9)
    ticks = []
    for k in range(8):
        mix_at(ticks, tick(), 0.02 + k * 0.055)
    s["printing.wav"] = ticks + silence(0.05)
    s["thanku.wav"] = sequence(["G5", "E5", "C5"], 0.15, 0.4, decay=7.0)
    s["quenby_notifi.wav"] = mix_at(bell(note("E6"), 0.35, 7.0), bell(note("B5"), 0.45, 6.0), 0.16)
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "quenbys_dhwani")
    os.makedirs(out_dir, exist_ok=True)
    for name, samples in sounds().items():
        write(os.path.join(out_dir, name), samples)


if __name__ == "__main__":
    main()
