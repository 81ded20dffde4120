#!/usr/bin/python3
"""Fails when a colour is written as a literal outside the theme.

The application's colours are named in app/shell/theme.h; code and style
sheets use those names (theme::kPrimary, or @primary through theme::css).
A literal is a "#rgb"/"#rrggbb"/"#aarrggbb" in a string, an 0xAARRGGBB or
an 0xRRGGBB given to QColor/QRgb, or numbers given to QColor(...),
qRgb(...) or qRgba(...).

The files still holding literals from before the rule are listed with their
counts in colour_literals_left.txt: a file may hold no more than its count,
and any other file none at all.
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
APP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else HERE.parents[1] / "app")
LEFT = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else HERE / "colour_literals_left.txt")
THEME = {"shell/theme.h", "shell/theme.cpp"}

LITERALS = [
    re.compile(r'"[^"\n]*?#[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{2})?)?\b'),   # "#rrggbb" in a string
    re.compile(r'(?<![0-9A-Za-z_])0x[Ff][Ff][0-9A-Fa-f]{6}\b'),                          # 0xFFrrggbb
    re.compile(r'(?:QColor|fromRgb|fromRgba|QRgb\s+\w+\s*=|QRgb\{)\s*\(?\s*0x[0-9A-Fa-f]{6}\b'),  # 0xrrggbb
    re.compile(r'\b(?:QColor|qRgba?|fromRgb|fromRgba)\s*[({]\s*(?:0x[0-9A-Fa-f]{1,2}|\d{1,3})\s*,'),  # numbers
]
STRING_HASHES = re.compile(r'#[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{2})?)?\b')


def count(text):
    n = 0
    for line in text.splitlines():
        code = line.split("//", 1)[0] if not line.lstrip().startswith("#") else ""
        if not code:
            continue
        # every "#..." colour inside the line's strings
        for s in re.findall(r'"(?:[^"\\\n]|\\.)*"', code):
            n += len(STRING_HASHES.findall(s))
        for pattern in LITERALS[1:]:
            n += len(pattern.findall(code))
    return n


allowed = {}
if LEFT.exists():
    for line in LEFT.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            name, n = line.rsplit(None, 1)
            allowed[name] = int(n)

faults, shrunk = [], []
for path in sorted(APP.rglob("*")):
    if path.suffix not in {".h", ".cpp"}:
        continue
    rel = path.relative_to(APP).as_posix()
    if rel in THEME:
        continue
    n = count(path.read_text(encoding="utf-8", errors="replace"))
    limit = allowed.get(rel, 0)
    if n > limit:
        faults.append(f"{rel}: {n} colour literal(s), {limit} allowed: name the colour in shell/theme.h")
    elif n < limit:
        shrunk.append(f"{rel}: {n} colour literal(s) now, {limit} listed: lower its count in {LEFT.name}")

for f in faults + shrunk:
    print(f)
print(f"{len(faults)} file(s) with colour literals outside the theme")
sys.exit(1 if faults else 0)
