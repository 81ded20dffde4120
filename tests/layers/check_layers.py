#!/usr/bin/python3
"""Fails when an include runs the wrong way between the folders of app/.

- The shared floor (app/shell, app/utils, app/ui) includes no feature folder.
- A service folder (SERVICES below: shared work that several features use)
  may be included by any feature, and includes no feature folder.
- A feature includes no other feature's file at all; it opens another
  feature's screen through the route table (shell/routes.h). Only the route
  table's definitions (app/routes.cpp) and the entry (app/app_main.*,
  app/main.cpp) may include several features.
"""
import pathlib
import re
import sys

APP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2] / "app")
FLOOR = {"shell", "utils", "ui"}
# Printing: the printers, their settings and the print sheets.
# Session: the signed-in user's access flags, the dashboard's areas, the
# unread-notification badge and the router of tapped notifications.
SERVICES = {"printing", "session"}
TOP_ALLOWED = {"routes.cpp", "app_main.cpp", "app_main.h", "main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

features = {p.name for p in APP.iterdir() if p.is_dir()} - FLOOR - SERVICES
faults = []
for path in sorted(APP.rglob("*")):
    if path.suffix not in {".h", ".cpp"}:
        continue
    rel = path.relative_to(APP)
    if len(rel.parts) == 1:
        if rel.name not in TOP_ALLOWED:
            faults.append(f"{rel}: a file at the top of app/ other than the route table and the entry")
        continue
    home = rel.parts[0]
    for inc in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
        first = inc.split("/")[0]
        if first not in features or first == home:
            continue
        if home in FLOOR:
            faults.append(f"{rel}: the floor includes the feature header {inc}")
        elif home in SERVICES:
            faults.append(f"{rel}: the service folder {home} includes the feature header {inc}")
        else:
            faults.append(f"{rel}: includes another feature's file {inc} "
                          "(open screens through shell/routes.h; move shared work to the floor or a service folder)")

for f in faults:
    print(f)
print(f"{len(faults)} include(s) against the layers")
sys.exit(1 if faults else 0)
