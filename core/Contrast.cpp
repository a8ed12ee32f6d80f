#include "core/Contrast.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

double channel(Color c, int shift) {
    const double v = ((c >> shift) & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(Color c) {
    return 0.2126 * channel(c, 0) + 0.7152 * channel(c, 8) + 0.0722 * channel(c, 16);
}

// Each channel moved the fraction t of the way towards target (0 or 255).
Color towards(Color c, int target, double t) {
    Color out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int v = static_cast<int>((c >> shift) & 0xFF);
        const int moved = static_cast<int>(std::lround(v + (target - v) * t));
        out |= static_cast<Color>(std::clamp(moved, 0, 255)) << shift;
    }
    return out;
}

}  // namespace

double contrastRatio(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color legibleOn(Color text, Color background, double minRatio) {
    text &= 0xFFFFFF;
    if (contrastRatio(text, background) >= minRatio) return text;
    const int target = luminance(background) > 0.18 ? 0 : 255;
    // Halving the step finds about the least change that is enough; black or white itself is
    // the answer when nothing less is.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 20; ++i) {
        const double mid = (lo + hi) / 2;
        if (contrastRatio(towards(text, target, mid), background) >= minRatio)
            hi = mid;
        else
            lo = mid;
    }
    return towards(text, target, hi);
}

}  // namespace core
