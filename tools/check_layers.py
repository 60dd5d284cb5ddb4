#!/usr/bin/env python3
"""Fails when a source file includes what its floor or room may not reach.

The folders of src/ are floors and the folders of src/game/ are rooms
(docs/development.md, "Source layout"); the files directly in src/game/ (the
game layer) are one more node above the rooms. NODES below says what each may
include besides itself: the other nodes, quoted ("scene/Scene.hpp"), and
which of the guarded third-party libraries, in angle brackets (<SDL3/...>).
Any other system header is free. The graph must have no cycle, so no two
floors and no two rooms can include each other.

The headless nodes are the library `tarvik_core` (CMakeLists.txt): they may
reach each other and nothing that opens a window, draws or plays a sound.

Only the entry point, app/main.cpp, which assembles everything, is exempt.
"""
import re
import sys
from pathlib import Path

# The guarded libraries, by the start of their headers' names.
SDL = ("SDL3/",)
# Input events only: the scene's cameras and objects take them, open nothing.
SDL_EVENTS = ("SDL3/SDL_events.h", "SDL3/SDL_version.h")
VULKAN = ("vulkan/", "vk_mem_alloc.h")
SHADERC = ("shaderc/",)
IMGUI = ("imgui",)
JOLT = ("Jolt/",)
STB = ("stb_",)
CGLTF = ("cgltf.h",)
X11 = ("X11/",)
GUARDED = SDL + VULKAN + SHADERC + IMGUI + JOLT + STB + CGLTF + X11

# The game's rooms that are not headless may use these floors.
DRAWN_FLOORS = {"scene", "audio", "physics", "rhi", "wsi", "image", "base"}
DRAWN_SYSTEM = SDL + IMGUI + JOLT + VULKAN

# Each node: the nodes it may include, and the guarded headers it may include.
NODES = {
    "base": (set(), ()),
    "image": ({"base"}, STB),
    "physics": ({"base"}, JOLT),
    "audio": ({"base"}, SDL),
    "wsi": ({"base"}, SDL + VULKAN + X11),
    "rhi": ({"wsi", "image", "base"}, VULKAN + SHADERC),
    "scene": ({"rhi", "wsi", "image", "base"}, SDL_EVENTS + VULKAN + CGLTF),
    "ui": ({"scene", "rhi", "wsi", "image", "base"}, SDL + VULKAN + IMGUI),
    "app": ({"ui", "scene", "audio", "physics", "rhi", "wsi", "image", "base"}, SDL + VULKAN + IMGUI),
    "game/course": ({"physics", "image", "base"}, JOLT),
    "game/car": ({"physics", "base"}, JOLT),
    "game/race": ({"game/course", "game/car", "physics", "image", "base"}, JOLT),
    "game/hud": ({"game/race"} | DRAWN_FLOORS, DRAWN_SYSTEM),
    "game/world": ({"game/hud", "game/race", "game/course", "game/car"} | DRAWN_FLOORS, DRAWN_SYSTEM),
    "game/input": ({"game/race"} | DRAWN_FLOORS, DRAWN_SYSTEM),
    "game/sound": ({"game/input", "game/race", "game/car"} | DRAWN_FLOORS, DRAWN_SYSTEM),
    "game/menu": ({"game/race"} | DRAWN_FLOORS, DRAWN_SYSTEM),
    "game": ({"game/world", "game/hud", "game/race", "game/course", "game/car", "game/input", "game/sound",
              "game/menu", "ui"} | DRAWN_FLOORS, DRAWN_SYSTEM),
}
HEADLESS = {"base", "image", "physics", "game/course", "game/car", "game/race"}
HEADLESS_SYSTEM = JOLT + STB

ENTRY_POINT = Path("app/main.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)


def node_of(relative):
    """The node a path relative to src/ belongs to, or None for no folder."""
    parts = Path(relative).parts
    if len(parts) < 2:
        return None
    if parts[0] == "game" and len(parts) > 2:
        return f"game/{parts[1]}"
    return parts[0]


def graph_problems():
    """The graph's own faults: unknown nodes, a headless node that reaches
    further, and cycles."""
    for node, (uses, system) in NODES.items():
        for other in sorted(uses - NODES.keys()):
            yield f"check_layers.py: {node} may use '{other}', which is no node"
        if node in HEADLESS:
            for other in sorted(uses - HEADLESS):
                yield f"check_layers.py: the headless {node} may use {other}, which is not headless"
            for name in system:
                if name not in HEADLESS_SYSTEM:
                    yield f"check_layers.py: the headless {node} may include <{name}...>"
    # Depth-first search; a node met again while still open closes a cycle.
    state = {}

    def visit(node, path):
        state[node] = "open"
        for other in sorted(NODES[node][0] & NODES.keys()):
            if state.get(other) == "open":
                cycle = path[path.index(other):] + [other]
                yield f"check_layers.py: the nodes form a cycle: {' -> '.join(cycle)}"
            elif other not in state:
                yield from visit(other, path + [other])
        state[node] = "done"

    for node in sorted(NODES):
        if node not in state:
            yield from visit(node, [node])


def include_problems(src):
    for path in sorted(src.rglob("*.[ch]pp")):
        relative = path.relative_to(src)
        if relative == ENTRY_POINT:
            continue
        node = node_of(relative)
        if node not in NODES:
            yield f"{path}: '{node or relative}' is neither a known floor nor a known room"
            continue
        uses, system = NODES[node]
        for match in INCLUDE.finditer(path.read_text()):
            bracket, name = match.groups()
            line = match.group(0).strip()
            if (src / name).exists():
                target = node_of(name)
                if target != node and target not in uses:
                    yield f"{path}: {node} may not include {line}"
            elif bracket == '"':
                if node_of(name) in NODES:
                    yield f"{path}: {line} names no file of src/"
            elif name.startswith(GUARDED) and not name.startswith(system):
                yield f"{path}: {node} may not include {line}"


def main():
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "src")
    found = list(graph_problems()) + list(include_problems(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
