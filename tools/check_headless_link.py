#!/usr/bin/env python3
"""Fails when the headless library, tarvik_core, links a window, GPU or UI
library.

Arguments: the file CMake writes with the library's own link libraries (one
a line), and a program that links the library alone.
The list must name none of them; the program must load none of them as a
shared library (ldd) and hold none of their code (nm: Dear ImGui is linked
statically, so only its symbols would show it).
"""
import re
import subprocess
import sys
from pathlib import Path

FORBIDDEN = re.compile(r"vulkan|sdl|imgui|shaderc|x11", re.I)
FORBIDDEN_SYMBOLS = re.compile(r"\bImGui::|\bSDL_[A-Z]\w*\b|\bvk[A-Z]\w*\b|\bshaderc_\w+")


def main():
    links, program = Path(sys.argv[1]), sys.argv[2]
    found = []
    for library in filter(None, links.read_text().splitlines()):
        if FORBIDDEN.search(library):
            found.append(f"tarvik_core links {library}")
    for line in subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout.splitlines():
        if FORBIDDEN.search(line.split("=>")[0]):
            found.append(f"{program} loads {line.strip()}")
    symbols = subprocess.run(["nm", "-C", program], capture_output=True, text=True, check=True).stdout
    for match in sorted(set(FORBIDDEN_SYMBOLS.findall(symbols)))[:10]:
        found.append(f"{program} holds {match}")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
