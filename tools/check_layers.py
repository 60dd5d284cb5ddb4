#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The folders of src/ are layers (README, "Source layout"): each may include
headers of the layers below it. The application and the developer UI meet in
both directions by design; every other upward include is a fault.
"""
import re
import sys
from pathlib import Path

# Each folder and the folders it may include, besides its own.
ALLOWED = {
    "base": set(),
    "wsi": {"base"},
    "rhi": {"wsi", "base"},
    "physics": {"base"},
    "audio": {"base"},
    "scene": {"physics", "rhi", "base"},
    "app": {"ui", "scene", "physics", "rhi", "wsi", "base"},
    "ui": {"app", "scene", "physics", "rhi", "wsi", "base"},
    "game": {"app", "ui", "scene", "physics", "audio", "rhi", "wsi", "base"},
}
# The entry point assembles the framework and the game: it may include anything.
ENTRY_POINT = Path("app/main.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/[^"]+"', re.M)


def violations(src):
    for path in sorted(src.rglob("*.[ch]pp")):
        relative = path.relative_to(src)
        if relative == ENTRY_POINT:
            continue
        layer = relative.parts[0]
        if layer not in ALLOWED:
            yield f"{path}: folder '{layer}' is not a known layer"
            continue
        for match in INCLUDE.finditer(path.read_text()):
            target = match.group(1)
            if target != layer and target in ALLOWED and target not in ALLOWED[layer]:
                yield f"{path}: {layer}/ may not include {match.group(0).strip()}"


def main():
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "src")
    found = list(violations(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
