#pragma once
// The views of the debug renderer, numbered as the debug and terrain shaders
// read them from their push constants. The game's own frame is `Game`.

#include <cstdint>

namespace ovra {

enum class DebugMode : int32_t { ObjIndex = 0, Normal = 1, UV = 2, Wireframe = 3, Game = 4, Depth = 5 };

} // namespace ovra
