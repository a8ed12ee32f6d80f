#include "ui/AudienceWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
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
    follow();
    buildMenu();
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &AudienceWindow::onScreenRemoved);
    connect(&model_, &StripModel::runningChanged, this, &AudienceWindow::follow);
    for (void (StripModel::*change)() :
         {&StripModel::countChanged, &StripModel::barChanged, &StripModel::flashChanged,
          &StripModel::backgroundChanged, &StripModel::resetDone})
        connect(&model_, change, this, &AudienceWindow::follow);
}

void AudienceWindow::follow() {
    // The strip's colours, which the flash swaps; past the last alarm the digits take the
    // slot's colour, as the strip's counter does.
    const QColor normalText = QApplication::palette().color(QPalette::WindowText);
    const bool inverted = model_.inverted();
    const QString& text = model_.text();
    QColor textColor = inverted ? model_.background() : normalText;
    if (model_.kind() == StripModel::CountKind::Overtime)
        textColor = overtimeColor(model_.background());
    const QString kind = kindWord(model_.kind());
    const QColor background = inverted ? normalText : model_.background();
    const QColor band = model_.barColor();
    if (text == text_ && textColor == textColor_ && background == background_ && band == band_ &&
        kind == kind_)
        return;
    kind_ = kind;
    text_ = text;
    textColor_ = textColor;
    background_ = background;
    band_ = band;
    update();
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
    return above.adjusted(mx, my, -mx, -my);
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

void AudienceWindow::paintEvent(QPaintEvent*) {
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
    if (!kind_.isEmpty()) {
        // In the margin above the digits, at its left, so that the digits keep their size and
        // place whatever the kind of count.
        const QRect area = digitsArea();
        const QRect margin(area.left(), 0, area.width(), area.top());
        QFont small = designFont(std::max(1, margin.height() * 3 / 4));
        small.setBold(true);
        p.setFont(small);
        p.setPen(textColor_);
        p.drawText(margin, Qt::AlignLeft | Qt::AlignVCenter, kind_);
    }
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
        stored = settings::readAudience(platform::openSettings(model_.settingsPath()), stored);
    });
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
