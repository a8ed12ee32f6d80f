#pragma once

#include "core/Stopwatch.h"

namespace core {

// The contrast ratio of two colours as the web's accessibility rules define it: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, the lighter over the darker, 1 to 21.
double contrastRatio(Color a, Color b);

// The colour itself when it has at least minRatio against the background; otherwise the same
// hue made darker (on a light background) or lighter (on a dark one), by as little as it takes.
// Pure lime or yellow text on a light grey window is all but invisible.
Color legibleOn(Color text, Color background, double minRatio);

}  // namespace core
