// The program's icon, drawn at any size: a blue disc with a white ring. The window icon and
// the launcher icons installed with the program are all made from this one drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rotaly {

// size × size pixels, RGBA, rows top to bottom, edges antialiased.
std::vector<std::uint8_t> iconPixels(int size);

// The same drawing as an SVG document.
std::string iconSvg();

}  // namespace rotaly
