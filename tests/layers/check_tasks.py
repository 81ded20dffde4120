#!/usr/bin/python3
"""Fails where app/ starts a coroutine and throws its task away, in a lambda or anywhere.

A `QCoro::Task` dropped in a slot, a timer's callback or a button's action
leaves its coroutine running with nothing to say whether the object it belongs
to still exists (the dashboard's credit link crashed that way). Such work goes
through `startDetached` (app/shell/detached_task.h), which holds the task and
touches its owner only while the owner exists; or it is awaited.

A coroutine is any function declared in app/ or engine/ with a
`QCoro::Task<...>` result. A call is a dropped task when it is a whole
statement: `name(...);`, `obj->name(...);`, `if (...) name(...);`, and so is
a coroutine lambda called on the spot and dropped
(`[]() -> QCoro::Task<> {...}();`). Names that are also ordinary functions
somewhere (`finish`) or Qt's (`show`, `save`) count only in a file that
declares them as coroutines, or its header.
"""
import pathlib
import re
import sys

APP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "app")
EXTRA = [pathlib.Path(p) for p in sys.argv[2:]] if len(sys.argv) > 2 else \
    [pathlib.Path(__file__).resolve().parents[2] / "engine"]

TASK_DECL = re.compile(r"QCoro::Task<[^;{}()]*?>\s+(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(")
# Any other result type before a name and its parameters: `void finish(`, `bool show(`.
OTHER_DECL = re.compile(r"(?:^|[\s;{}])(?:void|bool|int|QString|QWidget\s*\*|auto)\s+(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(",
                        re.M)
LAMBDA_START = re.compile(r"\[[^\[\]]*\]\s*(\([^()]*(?:\([^()]*\)[^()]*)*\))?\s*(mutable\s*)?(->\s*([^{;]+?))?\s*\{")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
# Qt's own methods of these names, called on a widget or a device, return no task.
QT_METHODS = {"show", "hide", "close", "open", "exec", "update", "raise", "load", "start", "stop", "print", "save"}


def strip_comments_and_strings(text):
    """Blanks comments, string and character literals, keeping offsets."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            for k in range(i + 1, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(text, i, open_ch, close_ch):
    """The index of the bracket closing the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == open_ch:
            depth += 1
        elif text[j] == close_ch:
            depth -= 1
            if depth == 0:
                return j
    return -1


def sources(root):
    return [p for p in sorted(root.rglob("*")) if p.suffix in {".h", ".cpp"}]


files = sources(APP) + [p for extra in EXTRA if extra.exists() for p in sources(extra)]
texts = {p: strip_comments_and_strings(p.read_text(encoding="utf-8", errors="replace")) for p in files}
coroutines, ordinary = set(), set()
declared, declared_ordinary = {}, {}
for p, t in texts.items():
    names = set(TASK_DECL.findall(t))
    coroutines |= names
    others = set(OTHER_DECL.findall(t))
    ordinary |= others
    declared[p] = names
    declared_ordinary[p] = others

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
roots = [APP] + [e / "include" for e in EXTRA] + EXTRA


def near(path):
    """The file, its own header and the headers it includes directly."""
    out = [path, path.with_suffix(".h")]
    for inc in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
        out += [r / inc for r in roots]
    return [q for q in out if q in declared]


def is_coroutine(name, path):
    if name not in coroutines:
        return False
    close = near(path)
    here = any(name in declared[q] for q in close)
    # An overload that returns no task beside it: which one is called is not read here.
    if any(name in declared_ordinary[q] for q in close):
        return False
    if here:
        return True
    return name not in ordinary and name not in QT_METHODS


def statement_prefix(body, at):
    """The text of the statement before offset `at`, with a leading `if (...)`
    or `else` taken off."""
    j = at
    depth = 0
    while j > 0:
        c = body[j - 1]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and c in ";{}":
            break
        j -= 1
    prefix = body[j:at].strip()
    while True:
        m = re.match(r"(?:if|while|for)\s*\(", prefix)
        if m:
            close = matching(prefix, m.end() - 1, "(", ")")
            if close < 0:
                return prefix
            prefix = prefix[close + 1:].strip()
            continue
        if prefix.startswith("else"):
            prefix = prefix[4:].strip()
            continue
        return prefix


faults = []
for p, t in texts.items():
    rel = p.relative_to(APP) if APP in p.parents else p
    # A coroutine lambda called on the spot, its task dropped.
    for m in LAMBDA_START.finditer(t):
        if not (m.group(4) and "QCoro::Task" in m.group(4)):
            continue
        close_at = matching(t, m.end() - 1, "{", "}")
        if close_at < 0:
            continue
        after = t[close_at + 1:]
        call = re.match(r"\s*\(", after)
        if call:
            end = matching(after, call.end() - 1, "(", ")")
            if end >= 0 and re.match(r"\s*;", after[end + 1:]) and not statement_prefix(t, m.start()):
                line = t.count("\n", 0, m.start()) + 1
                faults.append(f"{rel}:{line}: a coroutine lambda called and its task dropped")
    # A coroutine called as a whole statement.
    for c in CALL.finditer(t):
        name = c.group(1)
        if not is_coroutine(name, p):
            continue
        start = c.start()
        # Through an object: `state_->name(`, `s.name(`, `this->name(`.
        chain = re.search(r"((?:[A-Za-z_]\w*(?:\(\))?\s*(?:->|\.)\s*)+)$", t[:start])
        if chain:
            if name in QT_METHODS:
                continue
            start -= len(chain.group(1))
        if t[:start].rstrip().endswith(("->", ".", "::")):
            continue
        close = matching(t, c.end() - 1, "(", ")")
        if close < 0 or not re.match(r"\s*;", t[close + 1:]):
            continue
        if statement_prefix(t, start):
            continue
        line = t.count("\n", 0, c.start()) + 1
        faults.append(f"{rel}:{line}: {name}(...) drops its task (await it, or start it with startDetached)")

for f in faults:
    print(f)
print(f"{len(faults)} dropped task(s)")
sys.exit(1 if faults else 0)
