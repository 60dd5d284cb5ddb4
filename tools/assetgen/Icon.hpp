#pragma once
// The program's icon for desktops (installed under share/icons/hicolor): a
// red car under a chequered flag on a rounded tile, drawn from shapes with
// their edges smoothed, the same pixels on every run.

#include "Image.hpp"

namespace assetgen {

/// Pixels of the icon's square side as installed.
inline constexpr int kIconSize = 256;

/// The icon, `size` x `size` RGBA, transparent outside the tile.
Image8 paintIcon(int size = kIconSize);

} // namespace assetgen
