#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The folders of src/ are layers (docs/development.md, "Source layout"): each may
include headers of the layers below it. The application and the developer UI
meet in both directions by design; every other upward include is a fault.

Inside game/, the rooms are checked the same way, and the race simulation
(game/race/) is held to more: nothing it includes, directly or through other
headers, may reach a window, the GPU, the UI or the sound, so that tools and
tests can step a race without any of them.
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
    "scene": {"physics", "rhi", "wsi", "base"},
    "app": {"ui", "scene", "physics", "rhi", "wsi", "base"},
    "ui": {"app", "scene", "physics", "rhi", "wsi", "base"},
    "game": {"app", "ui", "scene", "physics", "audio", "rhi", "wsi", "base"},
}
# The rooms of game/ and the rooms each may include, besides its own. Files
# directly in game/ (the game layer) may include every room.
GAME_ROOMS = {
    "race": {"course", "car"},
    "car": {"race"},
    "course": {"race", "car", "hud"},
    "hud": {"race"},
    "sound": {"race", "car", "input"},
    "input": {"race"},
    "menu": {"race", "hud"},
}
HEADLESS_ROOM = "race"
# What the race simulation may reach: the floors without a window, GPU, UI or
# sound, and the one image decoder of rhi/ (the course's maps are images).
HEADLESS_FLOORS = {"base", "physics", "game"}
HEADLESS_FILES = {"rhi/TextureFile.hpp"}
HEADLESS_FORBIDDEN_SYSTEM = re.compile(r"^(vulkan/|SDL3/|imgui|vk_mem_alloc|shaderc/)")
# The entry point assembles the framework and the game: it may include anything.
ENTRY_POINT = Path("app/main.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/[^"]+"', re.M)
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)


def room_of(relative):
    parts = relative.parts
    return parts[1] if parts[0] == "game" and len(parts) > 2 else None


def violations(src):
    for path in sorted(src.rglob("*.[ch]pp")):
        relative = path.relative_to(src)
        if relative == ENTRY_POINT:
            continue
        layer = relative.parts[0]
        if layer not in ALLOWED:
            yield f"{path}: folder '{layer}' is not a known layer"
            continue
        text = path.read_text()
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target != layer and target in ALLOWED and target not in ALLOWED[layer]:
                yield f"{path}: {layer}/ may not include {match.group(0).strip()}"
        room = room_of(relative)
        if layer == "game" and len(relative.parts) > 2 and room not in GAME_ROOMS:
            yield f"{path}: game/{room}/ is not a known room"
            continue
        if room is None:
            continue
        for match in ANY_INCLUDE.finditer(text):
            target = Path(match.group(1))
            target_room = room_of(target) if target.parts[0] == "game" else None
            if target_room is None and target.parts[0] == "game" and len(target.parts) == 2:
                yield f"{path}: game/{room}/ may not include the game layer ({target})"
            elif target_room and target_room != room and target_room not in GAME_ROOMS[room]:
                yield f"{path}: game/{room}/ may not include {target}"


def headless_violations(src):
    """Follows the includes of every file of the race simulation's room."""
    for path in sorted((src / "game" / HEADLESS_ROOM).glob("*.[ch]pp")):
        seen = set()
        todo = [(path.relative_to(src), [])]
        while todo:
            relative, chain = todo.pop()
            if relative in seen:
                continue
            seen.add(relative)
            file = src / relative
            if not file.exists():
                continue
            for match in ANY_INCLUDE.finditer(file.read_text()):
                name = match.group(1)
                target = Path(name)
                via = chain + [str(relative)]
                if HEADLESS_FORBIDDEN_SYSTEM.match(name):
                    yield f"{path}: the race simulation reaches <{name}> via {' -> '.join(via)}"
                    continue
                if not (src / target).exists():
                    continue  # a system or third-party header
                if name in HEADLESS_FILES:
                    continue
                if target.parts[0] not in HEADLESS_FLOORS:
                    yield f"{path}: the race simulation reaches {name} via {' -> '.join(via)}"
                    continue
                todo.append((target, via))


def main():
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "src")
    found = list(violations(src)) + list(headless_violations(src))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
