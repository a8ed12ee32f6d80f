#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "settings/TocaletSettings.h"

namespace settings {
class TSettingsFile;
}

class QMenu;
class QAction;

namespace ui {

class StripModel;

// The count for a room: a window of its own whose digits fill it, in the strip's colours and
// through its flash, with the bar's colour as a band along its foot. It follows the model and
// has no timer of its own; it exists only while open, so a tick costs nothing more while it is
// closed.
// F11 or a double-click toggles full screen and Esc leaves it; Space starts and stops, R or
// Backspace resets, and the right-click menu offers the same.
class AudienceWindow : public QWidget {
public:
    explicit AudienceWindow(StripModel& model);

    // Shows it where it was last closed, brought wholly onto the screen it was on (or the one
    // it covers most, or the nearest) and no larger than that screen's free area, or the first
    // time centred on firstScreen; full screen if it was closed so. A stored place is judged
    // with the given window frame, the strip's.
    void open(QScreen* firstScreen, const QMargins& frame);

    // Its place, size, screen and full-screen state into [Audience].
    void store(settings::TSettingsFile& file) const;

    // What it shows, as the strip shows it.
    const QString& text() const { return text_; }
    QColor textColor() const { return textColor_; }

    // Which of the items beside the count it shows; the file's switches at first.
    bool showsItem(settings::TAudienceItem which) const;
    void setItemShown(settings::TAudienceItem which, bool on);
    // The texts of the items as shown now, empty for one that is off or has nothing to say.
    const QString& kindText() const { return kind_; }
    const QString& nextText() const { return next_; }
    const QString& clockText() const { return clock_; }
    const QString& endText() const { return end_; }
    // Where each part is painted, in the window's coordinates.
    QRect bandRect() const;
    QRect digitsArea() const;
    QRect messageArea() const;

    // Runs when the user has closed it, after its place is saved.
    std::function<void()> onClosed;

    // Moves it onto that screen, full screen there if it is so, and saves the choice.
    void chooseScreen(QScreen* screen);
    // The choice saved while the display is closed, where it opens next.
    static void rememberScreen(const StripModel& model, const QScreen& screen);
    // Runs when it goes into or out of full screen or onto another screen.
    std::function<void()> onPlacementChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void toggleFullScreen();
    // The window manager fills the screen the window stands on: it is put wholly on its screen
    // first, so that it never fills another one or a desktop of several.
    void enterFullScreen();
    void moveToScreen(QScreen* screen);
    void onScreenRemoved(QScreen* gone);
    void buildMenu();
    // Takes what the strip shows now, and repaints only when that differs from what it shows.
    void follow();
    settings::TAudienceSettings placement() const;
    // The rectangle each digit or separator of the count covers, in the window's coordinates.
    QList<QRectF> cellRects(const QString& text);
    // Repaints what the count's change from old to text moves: only the cells that differ.
    void updateCount(const QString& old);
    void updateShare(double old);
    void followItems();
    QRect cornerRect(Qt::Alignment corner) const;
    void paintItems(QPainter& p, const QRegion& dirty);
    void paintMessage(QPainter& p, const QRegion& dirty);
    // How far a digit's ink, with its bold and its outline, can reach past its cell.
    int reach() const;
    QRect glyphRect(const QRectF& cell) const;
    // The digit or separator at index of the count, drawn once into a picture of its glyphRect:
    // a second's tick then only copies the one that changed, where drawing the outline of a
    // glyph of a screen's height costs tens of milliseconds.
    const QPixmap& glyph(int index, const QRectF& cell);
    // The message in lines that fit its area, with its font: at most three, the last elided.
    void fitMessage();
    void scheduleClock();
    // The text with every digit as the widest one: the font is fitted to it, so that it stays
    // the same size from one second to the next.
    QString shapeOf(const QString& text) const;
    // The text's outline in the font, its baseline's start at the origin.
    QPainterPath layout(const QString& text, const QFont& font) const;
    void fitFont();

    StripModel& model_;
    QString text_;
    QColor textColor_;
    QColor background_;
    QColor band_;
    QColor foreground_;  // the window's text colour, which the flash swaps
    QString kind_;       // the word for the kind of count, empty for the plain count
    QChar widestDigit_;
    QString fittedShape_;  // the shape and the size that font_ was fitted to
    QSize fittedSize_;
    QFont font_;
    QRectF shapeInk_;  // the shape's outline in font_
    QMenu* menu_ = nullptr;
    QAction* fullScreenItem_ = nullptr;
    std::array<bool, std::size(settings::kAudienceItems)> items_{};
    double share_ = 0;
    QString next_;
    QString clock_;
    QString end_;
    QString message_;
    bool messageLit_ = true;
    QStringList messageLines_;
    QFont messageFont_;
    // The message drawn once, for its area and colour; a blink only shows or hides it.
    QPixmap messagePicture_;
    QColor messageColor_;
    QString fittedMessage_;
    QSize fittedMessageSize_;
    QHash<QString, QPixmap> glyphs_;
    // What the pictures in glyphs_ were drawn for.
    QFont glyphFont_;
    QColor glyphColor_;
    QColor glyphBackground_;
    QRect glyphArea_;
    // Runs only while the wall clock or the end time is shown, once a minute.
    QTimer minute_;
};

// The colours the audience display shows the count in now: the digits, the other texts and
// the ground behind them. Every view that shows the digits as the room sees them takes these.
struct TAudienceColours {
    QColor text;
    QColor foreground;
    QColor background;
};
TAudienceColours audienceColours(const StripModel& model);

}  // namespace ui
