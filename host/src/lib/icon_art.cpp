/*
 * Each pixel is drawn by its centre's distance from the middle of the square. Pixels between the
 * scaled ring radii are white and the rest are blue. Alpha fades over the disc's outermost pixel.
 * iconSvg draws the same shape as vector art.
 */
#include "lib/icon_art.hpp"

#include <algorithm>
#include <cmath>

namespace rotaly {
namespace {

// Drawn on a 64-unit square: the disc fills it, the ring lies between radii 13 and 20.
constexpr double kUnits = 64;
constexpr double kRingInner = 13, kRingOuter = 20;
constexpr std::uint8_t kBlue[3] = {37, 99, 235};  // #2563EB

}  // namespace

std::vector<std::uint8_t> iconPixels(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const double scale = size / kUnits;
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - centre, y - centre);
            // At size 64, a pixel 31.6 from the centre gets coverage 0.4 and alpha 102.
            const double coverage = std::clamp(size / 2.0 - distance, 0.0, 1.0);
            // The ring's edges are hard, not antialiased. At size 32 the ring spans radii 6.5 to
            // 10. The SVG's r 16.5 with stroke 7 matches 13 to 20.
            const bool ring = distance > kRingInner * scale && distance < kRingOuter * scale;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = ring ? 255 : kBlue[0];
            p[1] = ring ? 255 : kBlue[1];
            p[2] = ring ? 255 : kBlue[2];
            // Alpha is truncated, not rounded.
            p[3] = static_cast<std::uint8_t>(coverage * 255);
        }
    }
    return rgba;
}

std::string iconSvg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <circle cx="32" cy="32" r="32" fill="#2563EB"/>
  <circle cx="32" cy="32" r="16.5" fill="none" stroke="#FFFFFF" stroke-width="7"/>
</svg>
)";
}

}  // namespace rotaly
