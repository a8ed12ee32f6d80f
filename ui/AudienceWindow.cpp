#include "ui/AudienceWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>
#include <QTime>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/Contrast.h"
#include "platform/OuterFrame.h"
#include "platform/SettingsStorage.h"
#include "ui/Colors.h"
#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/KeyboardMenu.h"
#include "ui/ScreenMenu.h"
#include "ui/StripModel.h"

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

// The design face has no bold of its own, and Qt's made-up bold does not reach the outlines
// that large text is drawn from: the outline is drawn thicker instead, by this share of the
// pixel size, the same with any face.
constexpr qreal kBoldStroke = 1.0 / 22;

void fillBold(QPainter& p, const QPainterPath& path, const QColor& color, int pixelSize) {
    // Merged into one outline first: the face draws some glyphs (such as 8) as contours that
    // cross, and the outline of those leaves a sliver uncovered where they meet.
    const QPainterPath merged = path.simplified();
    p.strokePath(merged,
                 QPen(color, pixelSize * kBoldStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(merged, color);
}

// Text as a path in the design face, its ink's left end at left and its baseline at baseline.
QPainterPath textPath(const QString& text, const QFont& font, qreal left, qreal baseline) {
    QPainterPath path;
    path.addText(left, baseline, font, text);
    return path;
}

// On a washed-out projector a red needs more than the strip's 3:1 to read from the back.
constexpr double kOvertimeContrast = 4.5;

// The unfilled rest of the band: the bar's colour dulled towards grey, so that the band still
// says which colour the count is in before any of it is filled; plainly darker where the bar is
// grey itself.
QColor bandRest(const QColor& bar) {
    constexpr double kOwn = 0.4;
    const auto mix = [](int c) { return int(c * kOwn + 0x80 * (1 - kOwn)); };
    const QColor dull(mix(bar.red()), mix(bar.green()), mix(bar.blue()));
    if (core::contrastRatio(bgrValue(bar), bgrValue(dull)) >= 1.3) return dull;
    return bar.darker(200);
}

QString minuteText(const QTime& t) { return t.toString(QStringLiteral("H:mm")); }

QScreen* screenNamed(const QString& name) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->name() == name) return s;
    return nullptr;
}

std::int64_t areaOf(const QRect& r) {
    return r.isEmpty() ? 0 : std::int64_t{r.width()} * r.height();
}

// The free area of the screen a window with this outer rectangle belongs on: the one it was
// stored on while that is there, else the one it covers most, else the nearest.
QRect screenAreaFor(const QRect& outer, int titleBar, const std::string& storedScreen) {
    if (const QScreen* named = screenNamed(QString::fromStdString(storedScreen)))
        return named->availableGeometry();
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* s : screens) areas << s->availableGeometry();
    const QRect* most = nullptr;
    for (const QRect& a : areas)
        if (areaOf(a.intersected(outer)) > (most ? areaOf(most->intersected(outer)) : 0)) most = &a;
    if (most) return *most;
    const std::optional<QRect> moved =
        platform::placeOnScreens(outer.topLeft(), outer.size(), titleBar, areas);
    for (const QRect& a : areas)
        if (moved && a.contains(moved->topLeft())) return a;
    return areas.value(0);
}

// A stored client place brought wholly onto a screen, and no larger than that screen's free
// area, judged with the window frame given; whatever the file holds.
QRect placeOnAScreen(const settings::TAudienceSettings& stored, const QMargins& frame) {
    // Far beyond any screen, and small enough that no sum below overflows.
    constexpr int kFar = 1 << 24;
    const QPoint topLeft(std::clamp(stored.Left, -kFar, kFar), std::clamp(stored.Top, -kFar, kFar));
    const QSize size =
        QSize(std::clamp(stored.Width, 1, kLargest), std::clamp(stored.Height, 1, kLargest))
            .expandedTo(kMinimumSize);
    QRect outer(topLeft - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    const QRect area = screenAreaFor(outer, std::max(1, frame.top()), stored.Screen);
    if (area.isEmpty()) return outer.marginsRemoved(frame);
    outer.setSize(outer.size().boundedTo(area.size()));
    outer.moveTo(std::clamp(outer.left(), area.left(), area.left() + area.width() - outer.width()),
                 std::clamp(outer.top(), area.top(), area.top() + area.height() - outer.height()));
    return outer.marginsRemoved(frame);
}

}  // namespace

AudienceWindow::AudienceWindow(StripModel& model) : model_(model), widestDigit_(widestDigit()) {
    setObjectName(QStringLiteral("Audience"));
    setWindowTitle(QStringLiteral("大きな表示 - Tocalet"));
    setAccessibleName(QStringLiteral("大きな表示"));
    setMinimumSize(kMinimumSize);
    // Every pixel is painted each time: nothing to clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // As a file without the switches reads, until open() has read the file.
    const settings::TSettingsFile none = settings::TSettingsFile::fromBytes({}, {});
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i] = settings::readAudienceItem(none, settings::kAudienceItems[i]);
    minute_.setSingleShot(true);
    connect(&minute_, &QTimer::timeout, this, [this] {
        followItems();
        scheduleClock();
    });
    connect(&model_, &StripModel::messageChanged, this, &AudienceWindow::follow);
    connect(&model_, &StripModel::alarmsChanged, this, &AudienceWindow::followItems);
    connect(&model_, &StripModel::messageBlinked, this, [this] {
        messageLit_ = model_.messageLit();
        update(messageArea());
    });
    follow();
    buildMenu();
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AudienceWindow::onScreenRemoved);
    connect(&model_, &StripModel::runningChanged, this, &AudienceWindow::follow);
    for (void (StripModel::*change)() :
         {&StripModel::countChanged, &StripModel::barChanged, &StripModel::flashChanged,
          &StripModel::backgroundChanged, &StripModel::resetDone})
        connect(&model_, change, this, &AudienceWindow::follow);
}

TAudienceColours audienceColours(const StripModel& model) {
    // The strip's colours, which the flash swaps; past the last alarm the digits take the
    // slot's colour, as the strip's counter does.
    const QColor normalText = QApplication::palette().color(QPalette::WindowText);
    const bool inverted = model.inverted();
    TAudienceColours c;
    c.foreground = inverted ? model.background() : normalText;
    c.background = inverted ? normalText : model.background();
    c.text = c.foreground;
    if (model.kind() == StripModel::CountKind::Overtime)
        c.text = overtimeColor(c.background, kOvertimeContrast);
    return c;
}

void AudienceWindow::follow() {
    const TAudienceColours colours = audienceColours(model_);
    const QString& text = model_.text();
    const QColor& foreground = colours.foreground;
    const QColor& background = colours.background;
    const QColor& textColor = colours.text;
    const QColor band = model_.barColor();
    const double share = model_.barShare();
    const bool whole = textColor != textColor_ || background != background_ ||
                       foreground != foreground_ || model_.message() != message_;
    const QString oldText = text_;
    const double oldShare = share_;
    const QColor oldBand = band_;
    text_ = text;
    textColor_ = textColor;
    foreground_ = foreground;
    background_ = background;
    band_ = band;
    share_ = share;
    message_ = model_.message();
    messageLit_ = model_.messageLit();
    followItems();
    if (whole) {
        update();
        return;
    }
    if (text_ != oldText) updateCount(oldText);
    if (band_ != oldBand)
        update(bandRect());
    else if (share_ != oldShare)
        updateShare(oldShare);
}

QList<QRectF> AudienceWindow::cellRects(const QString& text) {
    fitFont();
    const QFontMetricsF metrics(font_);
    const QPointF offset = QRectF(digitsArea()).center() - shapeInk_.center();
    QList<QRectF> cells;
    qreal x = 0;
    for (const QChar c : text) {
        const qreal cell = metrics.horizontalAdvance(isDigit(c) ? widestDigit_ : c);
        cells << QRectF(x + offset.x(), shapeInk_.top() + offset.y(), cell, shapeInk_.height());
        x += cell;
    }
    return cells;
}

void AudienceWindow::updateCount(const QString& old) {
    if (shapeOf(old) != shapeOf(text_)) {
        const int r = reach();
        update(digitsArea().adjusted(-r, -r, r, r));
        return;
    }
    const QList<QRectF> cells = cellRects(text_);
    QRegion changed;
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (old.at(i) != text_.at(i)) changed += glyphRect(cells[i]);
    update(changed);
}

void AudienceWindow::updateShare(double old) {
    if (!showsItem(settings::TAudienceItem::Share)) return;
    const QRect band = bandRect();
    const int a = band.left() + int(old * band.width());
    const int b = band.left() + int(share_ * band.width());
    // A long talk moves the filled end by less than a pixel a tick: nothing to repaint then.
    if (a == b) return;
    update(QRect(std::min(a, b) - 1, band.top(), std::abs(a - b) + 3, band.height()));
}

bool AudienceWindow::showsItem(settings::TAudienceItem which) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (settings::kAudienceItems[i] == which) return items_[i];
    return false;
}

void AudienceWindow::setItemShown(settings::TAudienceItem which, bool on) {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (settings::kAudienceItems[i] == which) items_[i] = on;
    followItems();
    scheduleClock();
    update();
}

void AudienceWindow::followItems() {
    using settings::TAudienceItem;
    QString kind;
    if (showsItem(TAudienceItem::Kind)) {
        kind = kindWord(model_.kind());
        if (kind.isEmpty()) kind = QStringLiteral("経過");
    }
    const core::TAlarmSchedule& alarms = model_.alarms();
    const core::TNextMark mark = core::nextMark(alarms, model_.elapsedMs());
    const int nextSlot = mark.slot;
    QString next;
    if (showsItem(TAudienceItem::Next) && nextSlot >= 0)
        next = QStringLiteral("次 %1・%2鈴")
                   .arg(QString::fromStdString(alarms.markText(nextSlot)))
                   .arg(alarms.Bells[nextSlot]);
    const QTime now = QTime::currentTime();
    QString clock;
    if (showsItem(TAudienceItem::Clock)) clock = minuteText(now);
    QString end;
    if (showsItem(TAudienceItem::End) && mark.lastMs > mark.inHourMs)
        // To the nearest minute: a start a moment before the hour still ends on the half hour.
        end = QStringLiteral("終了 ") +
              minuteText(now.addMSecs(mark.lastMs - mark.inHourMs + 30'000));
    const std::pair<QString*, const QString*> changes[] = {
        {&kind_, &kind}, {&next_, &next}, {&clock_, &clock}, {&end_, &end}};
    const Qt::Alignment corners[] = {Qt::AlignTop | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignLeft,
                                     Qt::AlignTop | Qt::AlignRight,
                                     Qt::AlignBottom | Qt::AlignRight};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        if (*changes[i].first == *changes[i].second) continue;
        *changes[i].first = *changes[i].second;
        update(cornerRect(corners[i]));
    }
}

void AudienceWindow::scheduleClock() {
    using settings::TAudienceItem;
    if (!showsItem(TAudienceItem::Clock) && !showsItem(TAudienceItem::End)) {
        minute_.stop();
        return;
    }
    // Just after the next minute begins.
    const int intoMinute = QTime::currentTime().msecsSinceStartOfDay() % 60'000;
    minute_.start(60'000 - intoMinute + 20);
}

QRect AudienceWindow::bandRect() const {
    const int h = std::max(6, height() / 10);
    return QRect(0, height() - h, width(), h);
}

QRect AudienceWindow::digitsArea() const {
    // A margin all round, so that the digits never touch the window's edge or the band.
    const QRect above(0, 0, width(), height() - bandRect().height());
    const int mx = above.width() / 20;
    const int my = above.height() / 10;
    QRect area = above.adjusted(mx, my, -mx, -my);
    // A message takes the lower part, and the digits make room for it.
    if (!message_.isEmpty()) {
        area.setTop(area.top() + my / 3);
        area.setHeight(area.height() * 55 / 100);
    }
    return area;
}

QRect AudienceWindow::messageArea() const {
    if (message_.isEmpty()) return {};
    const QRect above(0, 0, width(), height() - bandRect().height());
    const int mx = above.width() / 20;
    const int my = above.height() / 10;
    const QRect full = above.adjusted(mx, my, -mx, -my);
    const int top = full.top() + full.height() * 62 / 100;
    return QRect(full.left(), top, full.width(), full.bottom() + 1 - top);
}

QRect AudienceWindow::cornerRect(Qt::Alignment corner) const {
    // The margins above and below the digits, each half for an item at its end.
    const QRect above(0, 0, width(), height() - bandRect().height());
    const int mx = above.width() / 20;
    const int my = above.height() / 10;
    const int half = (above.width() - 2 * mx) / 2;
    const int left = corner & Qt::AlignLeft ? mx : mx + half;
    const int top = corner & Qt::AlignTop ? 0 : above.bottom() + 1 - my;
    return QRect(left, top, half, my);
}

QString AudienceWindow::shapeOf(const QString& text) const {
    QString shape = text;
    for (QChar& c : shape)
        if (isDigit(c)) c = widestDigit_;
    return shape;
}

QPainterPath AudienceWindow::layout(const QString& text, const QFont& font) const {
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

void AudienceWindow::fitFont() {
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

void AudienceWindow::paintEvent(QPaintEvent* event) {
    fitFont();
    QPainter p(this);
    // The region, not its bounding rectangle: a tick's last digit and the band's edge at the far
    // left would otherwise take in the message and the items between them.
    const QRegion& dirty = event->region();
    const QRect band = bandRect();
    p.fillRect(QRect(0, 0, width(), band.top()), background_);
    if (showsItem(settings::TAudienceItem::Share)) {
        const int filled = int(share_ * band.width());
        p.fillRect(band.adjusted(filled, 0, 0, 0), bandRest(band_));
        p.fillRect(QRect(band.left(), band.top(), filled, band.height()), band_);
    } else {
        p.fillRect(band, band_);
    }
    const QList<QRectF> cells = cellRects(text_);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QRect r = glyphRect(cells[i]);
        if (dirty.intersects(r)) p.drawPixmap(r.topLeft(), glyph(int(i), cells[i]));
    }
    p.setRenderHint(QPainter::Antialiasing);
    paintItems(p, dirty);
    paintMessage(p, dirty);
}

int AudienceWindow::reach() const { return 4 + font_.pixelSize() / 20; }

QRect AudienceWindow::glyphRect(const QRectF& cell) const {
    const int r = reach();
    return cell.toAlignedRect().adjusted(-r, -r, r, r);
}

const QPixmap& AudienceWindow::glyph(int index, const QRectF& cell) {
    const QRect area = digitsArea();
    if (font_ != glyphFont_ || textColor_ != glyphColor_ || background_ != glyphBackground_ ||
        area != glyphArea_) {
        glyphs_.clear();
        glyphFont_ = font_;
        glyphColor_ = textColor_;
        glyphBackground_ = background_;
        glyphArea_ = area;
    }
    const QChar c = text_.at(index);
    // By its place as well: a count of another shape puts the same digit elsewhere.
    const QString key = QString::number(cell.left(), 'f', 2) + c;
    if (const auto found = glyphs_.constFind(key); found != glyphs_.cend()) return *found;
    const QRect rect = glyphRect(cell);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-rect.topLeft());
    // Where the whole count's outline puts this glyph: centred in its cell, on the baseline
    // that centres the shape's ink in the area.
    const QFontMetricsF metrics(font_);
    QPainterPath path;
    path.addText(cell.left() + (cell.width() - metrics.horizontalAdvance(c)) / 2,
                 cell.top() - shapeInk_.top(), font_, QString(c));
    // An alarm's colour on the window's, such as lime or yellow on light grey, is lost at the
    // back of a room: such digits get an outline that stands out from them.
    constexpr double kReadable = 3.0;
    const core::Color text = bgrValue(textColor_);
    if (core::contrastRatio(text, bgrValue(background_)) < kReadable) {
        const bool light =
            core::contrastRatio(text, 0x000000) > core::contrastRatio(text, 0xFFFFFF);
        const QColor outline = light ? QColor(Qt::black) : QColor(Qt::white);
        const qreal width =
            std::max(2.0, font_.pixelSize() / 25.0) + font_.pixelSize() * kBoldStroke;
        p.strokePath(path, QPen(outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    fillBold(p, path, textColor_, font_.pixelSize());
    p.end();
    return *glyphs_.insert(key, picture);
}

void AudienceWindow::paintItems(QPainter& p, const QRegion& dirty) {
    // In the margins above and below the digits, so that the digits keep their size and place
    // whatever is shown beside them. The kind word takes the count's colour, as on the strip.
    const QRect corner = cornerRect(Qt::AlignTop | Qt::AlignLeft);
    const QFont font = designFont(std::max(1, corner.height() * 3 / 5));
    const QFontMetricsF metrics(font);
    const std::pair<const QString*, Qt::Alignment> items[] = {
        {&kind_, Qt::AlignTop | Qt::AlignLeft},
        {&clock_, Qt::AlignTop | Qt::AlignRight},
        {&next_, Qt::AlignBottom | Qt::AlignLeft},
        {&end_, Qt::AlignBottom | Qt::AlignRight}};
    for (const auto& [text, where] : items) {
        if (text->isEmpty() || !dirty.intersects(cornerRect(where))) continue;
        const QRectF r = cornerRect(where);
        const QString shown = metrics.elidedText(*text, Qt::ElideRight, r.width());
        const qreal width = metrics.horizontalAdvance(shown);
        const qreal left = where & Qt::AlignLeft ? r.left() : r.right() - width;
        const qreal baseline = r.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        fillBold(p, textPath(shown, font, left, baseline),
                 text == &kind_ ? textColor_ : foreground_, font.pixelSize());
    }
}

void AudienceWindow::fitMessage() {
    const QRect area = messageArea();
    if (message_ == fittedMessage_ && area.size() == fittedMessageSize_) return;
    fittedMessage_ = message_;
    fittedMessageSize_ = area.size();
    messageLines_.clear();
    // Line breaks the sender typed are kept; Qt's layout breaks only at a line separator.
    QString text = message_;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // As large as the text allows: one line if it fits, else two, else three with the rest
    // elided.
    constexpr int kMostLines = 3;
    for (int lines = 1; lines <= kMostLines; ++lines) {
        messageFont_ = designFont(std::max(1, int(area.height() / (lines * 1.25))));
        QTextLayout layout(text, messageFont_);
        layout.beginLayout();
        QStringList found;
        int restStart = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            if (found.size() == lines) {
                restStart = line.textStart();
                break;
            }
            found << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
        }
        layout.endLayout();
        if (restStart < 0 || lines == kMostLines) {
            if (restStart >= 0) {
                const QString rest = found.last() + QLatin1Char(' ') + text.mid(restStart);
                found.last() =
                    QFontMetrics(messageFont_)
                        .elidedText(QString(rest).replace(QChar::LineSeparator, QLatin1Char(' ')),
                                    Qt::ElideRight, area.width());
            }
            messageLines_ = found;
            return;
        }
    }
}

void AudienceWindow::paintMessage(QPainter& p, const QRegion& dirty) {
    const QRect area = messageArea();
    if (message_.isEmpty() || !messageLit_ || !dirty.intersects(area)) return;
    const QString fitted = fittedMessage_;
    const QSize fittedSize = fittedMessageSize_;
    fitMessage();
    // Room for the bold outline past the lines' ends.
    const int margin = 2 + messageFont_.pixelSize() / 20;
    const QRect picture = area.adjusted(-margin, -margin, margin, margin);
    if (messagePicture_.isNull() || fitted != fittedMessage_ || fittedSize != fittedMessageSize_ ||
        messageColor_ != foreground_) {
        messageColor_ = foreground_;
        const qreal ratio = devicePixelRatioF();
        messagePicture_ = QPixmap(picture.size() * ratio);
        messagePicture_.setDevicePixelRatio(ratio);
        messagePicture_.fill(Qt::transparent);
        QPainter mp(&messagePicture_);
        mp.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(messageFont_);
        const qreal lineHeight = metrics.height();
        qreal top = picture.height() / 2.0 - lineHeight * qreal(messageLines_.size()) / 2;
        for (const QString& line : std::as_const(messageLines_)) {
            const qreal left = picture.width() / 2.0 - metrics.horizontalAdvance(line) / 2;
            fillBold(mp, textPath(line, messageFont_, left, top + metrics.ascent()), foreground_,
                     messageFont_.pixelSize());
            top += lineHeight;
        }
    }
    p.drawPixmap(picture.topLeft(), messagePicture_);
}

void AudienceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void AudienceWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
        toggleFullScreen();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showNormal();
        return;
    }
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Space:
                guarded([this] { model_.startStop(); });
                return;
            case Qt::Key_R:
            case Qt::Key_Backspace:
                guarded([this] { model_.reset(); });
                return;
            default:
                break;
        }
    }
    QWidget::keyPressEvent(event);
}

void AudienceWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    toggleFullScreen();
}

void AudienceWindow::toggleFullScreen() {
    if (isFullScreen())
        showNormal();
    else
        enterFullScreen();
}

void AudienceWindow::open(QScreen* firstScreen, const QMargins& frame) {
    // A file that cannot be read is reported, and the display opens all the same, as the strip
    // does: at its first place, as for a file without the section.
    settings::TAudienceSettings stored;
    guarded([&] {
        const settings::TSettingsFile file = platform::openSettings(model_.settingsPath());
        stored = settings::readAudience(file, stored);
        for (std::size_t i = 0; i < items_.size(); ++i)
            items_[i] = settings::readAudienceItem(file, settings::kAudienceItems[i]);
    });
    followItems();
    scheduleClock();
    QRect place;
    if (QScreen* chosen = screenNamed(QString::fromStdString(stored.Screen))) firstScreen = chosen;
    if (stored.Width <= 0 || stored.Height <= 0) {
        const QRect area = firstScreen->availableGeometry();
        place = QRect(QPoint(), kFirstSize.boundedTo(area.size()));
        place.moveCenter(area.center());
    } else {
        place = placeOnAScreen(stored, frame);
    }
    setGeometry(place);
    if (QScreen* chosen = screenNamed(QString::fromStdString(stored.Screen))) setScreen(chosen);
    if (stored.FullScreen)
        enterFullScreen();
    else
        show();
    if (QWindow* handle = windowHandle())
        connect(handle, &QWindow::screenChanged, this, [this] {
            if (onPlacementChanged) onPlacementChanged();
        });
    raise();
    activateWindow();
}

settings::TAudienceSettings AudienceWindow::placement() const {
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

void AudienceWindow::store(settings::TSettingsFile& file) const {
    settings::writeAudience(file, placement());
}

void AudienceWindow::closeEvent(QCloseEvent* event) {
    // Saved at once, as the strip saves at its close: a failure is shown, and it closes anyway.
    guarded([this] {
        platform::changeSettings(model_.settingsPath(),
                                 [this](settings::TSettingsFile& ini) { store(ini); });
    });
    event->accept();
    // A closed display follows no more, while it waits to be taken down.
    disconnect(&model_, nullptr, this, nullptr);
    if (onClosed) onClosed();
}

void AudienceWindow::buildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("AudienceMenu"));
    connect(menu_->addAction(QStringLiteral("開始/停止(&S)\tSpace")), &QAction::triggered, this,
            [this] { guarded([this] { model_.startStop(); }); });
    connect(menu_->addAction(QStringLiteral("リセット(&R)\tR")), &QAction::triggered, this,
            [this] { guarded([this] { model_.reset(); }); });
    fullScreenItem_ = menu_->addAction(QStringLiteral("全画面表示(&F)\tF11"));
    fullScreenItem_->setCheckable(true);
    connect(fullScreenItem_, &QAction::triggered, this,
            [this] { guarded([this] { toggleFullScreen(); }); });
    auto* screens = new TScreenMenu(QStringLiteral("大きな表示の画面(&D)"), menu_);
    screens->current = [this] { return screen(); };
    screens->onChosen = [this](QScreen* s) { chooseScreen(s); };
    menu_->addMenu(screens);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("閉じる(&C)")), &QAction::triggered, this,
            [this] { close(); });
    connect(menu_, &QMenu::aboutToShow, this,
            [this] { fullScreenItem_->setChecked(isFullScreen()); });
}

void AudienceWindow::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPosition(*this)
                                                                : event->globalPos());
    event->accept();
}

void AudienceWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && onPlacementChanged) onPlacementChanged();
}

void AudienceWindow::enterFullScreen() {
    const QScreen* s = screen();
    if (s && !s->geometry().contains(geometry())) {
        const QRect area = s->availableGeometry();
        QRect r(QPoint(), size().boundedTo(area.size()));
        r.moveCenter(area.center());
        setGeometry(r);
    }
    showFullScreen();
}

void AudienceWindow::moveToScreen(QScreen* target) {
    const bool full = isFullScreen();
    // A full-screen window is moved by the window manager only with its state: it leaves full
    // screen here and enters it again there.
    if (full) showNormal();
    const QRect area = target->availableGeometry();
    QRect r(QPoint(), normalGeometry().size().boundedTo(area.size()));
    r.moveCenter(area.center());
    setScreen(target);
    setGeometry(r);
    if (full) enterFullScreen();
}

void AudienceWindow::chooseScreen(QScreen* target) {
    if (target != screen()) moveToScreen(target);
    rememberScreen(model_, *target);
}

void AudienceWindow::rememberScreen(const StripModel& model, const QScreen& screen) {
    const std::string name = screen.name().toStdString();
    platform::changeSettings(model.settingsPath(), [&](settings::TSettingsFile& ini) {
        settings::writeAudienceScreen(ini, name);
    });
}

void AudienceWindow::onScreenRemoved(QScreen* gone) {
    if (gone != screen()) return;
    // Qt hands the window to another screen as the old one goes, at the coordinates it had
    // there: once that is done it is brought wholly onto the screen it now has.
    QTimer::singleShot(0, this, [this] {
        QScreen* now = screen() ? screen() : QGuiApplication::primaryScreen();
        if (now) moveToScreen(now);
    });
}

}  // namespace ui
