#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <initializer_list>
#include <vector>

class QWidget;

namespace ui {

// The window's look through the flash sequence: its background with its text, or the two
// swapped. One inversion shows in the strip itself; the window manager draws the title. The two
// palettes are built once per background colour and reused. The pinned controls keep their own
// look throughout, as they keep it whatever the window's colour; a new system palette reaches
// them and both looks.
class TFlashLook : public QObject {
public:
    TFlashLook(QWidget& window, std::initializer_list<QWidget*> pinned);

    // Shows the look of the current inversion on this background.
    void setBackground(const QColor& background);

    // One inversion of the sequence; its last returns the normal look.
    void invert(bool sequenceEnds);
    // The normal look, whatever the inversion was.
    void showNormal();
    // The look of the given phase.
    void setInverted(bool inverted);
    bool inverted() const { return inverted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pin();
    void apply();

    QWidget& window_;
    std::vector<QWidget*> pinned_;
    QColor background_;
    bool built_ = false;  // the two looks below are those of background_
    QPalette normalLook_;
    QPalette invertedLook_;
    bool inverted_ = false;
};

}  // namespace ui
