#include "ui/Colors.h"

#include "core/Contrast.h"

namespace ui {

namespace {

// The system colour indices, in their order, and the palette roles that stand for them here.
QColor systemColor(unsigned index, const QPalette& p) {
    using R = QPalette::ColorRole;
    switch (index) {
        case 0:
            return p.color(R::Button);  // scroll bar
        case 1:
            return p.color(R::Dark);  // desktop
        case 2:
        case 27:
        case 29:
        case 13:
            return p.color(R::Highlight);  // active caption
        case 3:
        case 28:
            return p.color(R::Mid);  // inactive caption
        case 4:
        case 30:
            return p.color(R::Window);  // menu, menu bar
        case 5:
            return p.color(R::Base);  // window
        case 6:
        case 21:
            return p.color(R::Shadow);  // frame, dark shadow
        case 7:
            return p.color(R::WindowText);  // menu text
        case 8:
            return p.color(R::Text);  // window text
        case 9:
        case 14:
            return p.color(R::HighlightedText);  // caption text
        case 10:
        case 11:
            return p.color(R::Window);  // borders
        case 12:
            return p.color(R::Dark);  // workspace
        case 15:
            return p.color(R::Window);  // button face
        case 16:
            return p.color(R::Dark);  // button shadow
        case 17:
            return p.color(QPalette::Disabled, R::Text);  // grey text
        case 18:
            return p.color(R::ButtonText);  // button text
        case 19:
            return p.color(QPalette::Inactive, R::WindowText);  // inactive caption text
        case 20:
            return p.color(R::Light);  // button highlight
        case 22:
            return p.color(R::Midlight);  // 3-D light
        case 23:
            return p.color(R::ToolTipText);  // info text
        case 24:
            return p.color(R::ToolTipBase);  // info background
        case 26:
            return p.color(R::Link);  // hot light
        default:
            return p.color(R::Window);
    }
}

}  // namespace

QColor bgrColor(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t bgrValue(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

QColor colorFromValue(std::int32_t value, const QPalette& palette) {
    const auto v = static_cast<std::uint32_t>(value);
    if ((v & 0xFF000000u) == 0x80000000u) return systemColor(v & 0xFFu, palette);
    return bgrColor(v);
}

QColor overtimeColor(const QColor& background, double minRatio) {
    constexpr core::Color kRed = 0x0000FF;
    return bgrColor(core::legibleOn(kRed, bgrValue(background), minRatio));
}

}  // namespace ui
