#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace ui {

constexpr std::int32_t clBtnFace = static_cast<std::int32_t>(0x8000000F);

// A colour in the 0x00BBGGRR form, red in the low byte; the top byte is not looked at.
QColor bgrColor(std::uint32_t value);
std::uint32_t bgrValue(const QColor& color);

// A stored colour value as the screen shows it: 0x00BBGGRR, or 0x80000000 plus a system colour
// index, mapped to the nearest role of the given palette.
QColor colorFromValue(std::int32_t value, const QPalette& palette);

// The counter's colour while it shows the time past the last alarm: red, whatever that alarm's
// colour, made just dark or light enough to read on the given background as large text needs
// (3:1, or the ratio given), so that overtime reads as overtime on a light palette and on a dark
// one.
QColor overtimeColor(const QColor& background, double minRatio = 3.0);

}  // namespace ui
