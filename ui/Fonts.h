#pragma once

#include <QFont>

namespace ui {

// Where the design's Japanese gothic is missing, a metric-alike stands in. Must run before any
// widget exists: Qt caches the first lookup of a family.
void installFontSubstitutions();

// The design font at a character height in pixels (the layout's sizes are pixel heights).
QFont designFont(int pixelHeight);

}  // namespace ui
