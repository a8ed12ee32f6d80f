#include "ui/AudienceWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "core/Contrast.h"
#include "platform/OuterFrame.h"
#include "platform/SettingsStorage.h"
#include "ui/Colors.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/Unit1.h"

namespace ui {

namespace {

constexpr QSize kFirstSize(640, 360);
// Four digits still read across a table at this size; smaller, the band would crowd them.
constexpr QSize kMinimumSize(240, 135);
// A stored size beyond any screen is a hand-edited one.
constexpr int kLargest = 1 << 15;

QChar widestDigit() {
    const QFontMetrics metrics(designFont(100));
    QChar widest = QLatin1Char('0');
    for (char c = '1'; c <= '9'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    return widest;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QScreen* screenNamed(const QString& name) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->name() == name) return s;
    return nullptr;
}

}  // namespace

TAudienceWindow::TAudienceWindow(TForm1& strip) : strip_(strip), widestDigit_(widestDigit()) {
    setObjectName(QStringLiteral("Audience"));
    setWindowTitle(QStringLiteral("大きな表示 - Tocalet"));
    setAccessibleName(QStringLiteral("大きな表示"));
    setMinimumSize(kMinimumSize);
    // Every pixel is painted each time: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    follow();
    strip_.addWatcher(this);
}

TAudienceWindow::~TAudienceWindow() { strip_.removeWatcher(this); }

void TAudienceWindow::follow() {
    // The counter's own palette holds the overtime colour; the rest it takes from the strip's,
    // which the flash swaps.
    const QPalette& shown = strip_.ui.laCounter->palette();
    const QString text = strip_.counterText();
    const QColor textColor = shown.color(QPalette::WindowText);
    const QColor background = shown.color(QPalette::Window);
    const QColor band = bgrColor(strip_.barColor());
    if (text == text_ && textColor == textColor_ && background == background_ && band == band_)
        return;
    text_ = text;
    textColor_ = textColor;
    background_ = background;
    band_ = band;
    update();
}

QRect TAudienceWindow::bandRect() const {
    const int h = std::max(6, height() / 10);
    return QRect(0, height() - h, width(), h);
}

QRect TAudienceWindow::digitsArea() const {
    // A margin all round, so that the digits never touch the window's edge or the band.
    const QRect above(0, 0, width(), height() - bandRect().height());
    const int mx = above.width() / 20;
    const int my = above.height() / 10;
    return above.adjusted(mx, my, -mx, -my);
}

QString TAudienceWindow::shapeOf(const QString& text) const {
    QString shape = text;
    for (QChar& c : shape)
        if (isDigit(c)) c = widestDigit_;
    return shape;
}

QPainterPath TAudienceWindow::layout(const QString& text, const QFont& font) const {
    // Each digit is centred in a cell as wide as the widest digit, so that in a font whose digits
    // differ in width the count still keeps its place from one second to the next.
    const QFontMetricsF metrics(font);
    QPainterPath path;
    qreal x = 0;
    for (const QChar c : text) {
        const qreal cell = metrics.horizontalAdvance(isDigit(c) ? widestDigit_ : c);
        path.addText(x + (cell - metrics.horizontalAdvance(c)) / 2, 0, font, QString(c));
        x += cell;
    }
    return path;
}

void TAudienceWindow::fitFont() {
    const QString shape = shapeOf(text_);
    const QSize area = digitsArea().size();
    if (shape == fittedShape_ && area == fittedSize_) return;
    fittedShape_ = shape;
    fittedSize_ = area;
    // The ink grows with the pixel size, nearly in proportion: a guess from one measure, then
    // down a pixel at a time while hinting leaves it a little too large.
    constexpr int kProbe = 200;
    const QRectF probe = layout(shape, designFont(kProbe)).boundingRect();
    int size = 1;
    if (probe.width() > 0 && probe.height() > 0)
        size = int(kProbe * std::min(area.width() / probe.width(), area.height() / probe.height()));
    size = std::clamp(size, 1, kLargest);
    for (;; --size) {
        shapeInk_ = layout(shape, designFont(size)).boundingRect();
        if (size == 1 || (shapeInk_.width() <= area.width() && shapeInk_.height() <= area.height()))
            break;
    }
    font_ = designFont(size);
}

void TAudienceWindow::paintEvent(QPaintEvent*) {
    fitFont();
    QPainter p(this);
    const QRect band = bandRect();
    p.fillRect(QRect(0, 0, width(), band.top()), background_);
    p.fillRect(band, band_);
    // Centred by the ink of its shape, not by the font's ascent and descent, which digits do not
    // fill, nor by its own ink, which would move with the digits.
    QPainterPath digits = layout(text_, font_);
    digits.translate(QRectF(digitsArea()).center() - shapeInk_.center());
    p.setRenderHint(QPainter::Antialiasing);
    // An alarm's colour on the window's, such as lime or yellow on light grey, is lost at the
    // back of a room: such digits get an outline that stands out from them.
    constexpr double kReadable = 3.0;
    const core::Color text = bgrValue(textColor_);
    if (core::contrastRatio(text, bgrValue(background_)) < kReadable) {
        const bool light =
            core::contrastRatio(text, 0x000000) > core::contrastRatio(text, 0xFFFFFF);
        const QColor outline = light ? QColor(Qt::black) : QColor(Qt::white);
        p.strokePath(digits, QPen(outline, std::max(2.0, font_.pixelSize() / 25.0), Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    }
    p.fillPath(digits, textColor_);
}

void TAudienceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void TAudienceWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showNormal();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TAudienceWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    toggleFullScreen();
}

void TAudienceWindow::toggleFullScreen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void TAudienceWindow::open() {
    // A size of 0 stands for a file without the section. A file that cannot be read is
    // reported, and the display opens all the same, as the strip does.
    settings::TAudienceSettings stored{
        .Left = 0, .Top = 0, .Width = 0, .Height = 0, .Screen = "", .FullScreen = false};
    guarded([&] {
        stored = settings::readAudience(platform::openSettings(strip_.settingsPath()), stored);
    });
    QRect place;
    if (stored.Width <= 0 || stored.Height <= 0) {
        const QRect area = strip_.screen()->availableGeometry();
        place = QRect(QPoint(), kFirstSize.boundedTo(area.size()));
        place.moveCenter(area.center());
    } else {
        place = QRect(stored.Left, stored.Top, std::clamp(stored.Width, 1, kLargest),
                      std::clamp(stored.Height, 1, kLargest));
        place.setSize(place.size().expandedTo(kMinimumSize));
        // Judged as the strip's own place is, by its title bar, with the strip's frame. A place
        // on no screen goes onto the one it was on, if that is still there, else the nearest.
        const QWindow* handle = strip_.windowHandle();
        const QMargins frame = handle ? handle->frameMargins() : QMargins();
        const QPoint outerTopLeft = place.topLeft() - QPoint(frame.left(), frame.top());
        const QSize outerSize = place.size().grownBy(frame);
        const int titleBar = std::max(1, frame.top());
        QList<QRect> areas;
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (const QScreen* s : screens) areas << s->availableGeometry();
        std::optional<QRect> onScreen =
            platform::placeOnScreens(outerTopLeft, outerSize, titleBar, areas);
        const QScreen* named = screenNamed(QString::fromStdString(stored.Screen));
        if (onScreen && named)
            onScreen = platform::placeOnScreens(outerTopLeft, outerSize, titleBar,
                                                {named->availableGeometry()});
        if (onScreen) place = onScreen->marginsRemoved(frame);
    }
    setGeometry(place);
    if (stored.FullScreen)
        showFullScreen();
    else
        show();
    raise();
    activateWindow();
}

settings::TAudienceSettings TAudienceWindow::placement() const {
    // Full screen, the place is the one it goes back to.
    const QRect r = isFullScreen() ? normalGeometry() : geometry();
    const QScreen* s = screen();
    return {.Left = r.left(),
            .Top = r.top(),
            .Width = r.width(),
            .Height = r.height(),
            .Screen = s ? s->name().toStdString() : std::string(),
            .FullScreen = isFullScreen()};
}

void TAudienceWindow::store(settings::TSettingsFile& file) const {
    settings::writeAudience(file, placement());
}

void TAudienceWindow::closeEvent(QCloseEvent* event) {
    // Saved at once, as the strip saves at its close: a failure is shown, and it closes anyway.
    guarded([this] {
        const std::string path = strip_.settingsPath();
        settings::TSettingsFile ini = platform::openSettings(path);
        store(ini);
        platform::ensureParentFolder(path);
        platform::saveSettings(ini);
    });
    event->accept();
    strip_.removeWatcher(this);
    if (onClosed) onClosed();
}

}  // namespace ui
