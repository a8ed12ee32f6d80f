#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

class QWidget;

namespace platform {

// The client-size limits, in device-independent pixels, that keep a window's outer size within
// the outer limits on screen. Qt rounds each frame margin to whole device-independent pixels, so
// at a scale above 1 the frame in device pixels is known only within a range: the minimum assumes
// the thinnest frame that rounds to these margins and the maximum the thickest, so that both
// limits hold whatever the frame is.
//
// Outer limits made for a frame of a given height (designFrameHeight, top and bottom together, in
// device-independent pixels) keep the client that frame leaves: a thicker frame, such as a
// window manager with a tall title bar draws, raises the outer maximum by the difference.
struct ClientLimits {
    QSize minimum;
    int maximumHeight;
};
ClientLimits clientLimits(QSize minOuter, int maxOuterHeight, QMargins margins, qreal scale,
                          int designFrameHeight = std::numeric_limits<int>::max());

// Where a window is to open whose stored outer place is topLeft and whose outer size is size,
// given the available areas of the screens. A window that shows its title bar and buttons (the
// band of handleHeight at its top, over its whole width) within the areas stays where it is:
// nothing is given. Any other is moved the least way onto the nearest area, its width capped to
// that area's; the new outer rectangle is given. Stored values may be any int.
std::optional<QRect> placeOnScreens(QPoint topLeft, QSize size, int handleHeight,
                                    const QList<QRect>& areas);

// A top-level window's outer bounds and outer size limits, frame included. Qt sizes and limits
// are client sizes and the window manager's frame is known only a few ms after the window is
// mapped, so outer values set before then are applied again once the frame is known, and the
// limits are converted afresh whenever the frame changes.
//
// The outer place and size set before then go to the window manager together, as one rectangle:
// while it frames the window Qt may hold a passing position (0, 0, seen under load with the tool
// frame), and a size applied alone would ask for that position and keep it.
//
// The outer limits are those of a design made for the frame designFrame. An outer height at or
// beyond the maximum asks for the tallest window the limits allow, whatever the frame.
//
// Until a frame is known the outer rectangle is taken to hold designFrame: the window maps at the
// client place and size it keeps under that frame, and is neither moved nor resized when such a
// frame arrives. Giving the client place from the start also keeps the window's gravity the same
// before and after the map; a gravity changed while the window manager frames the window may be
// read after requests made for the old one, and the frame then lands a frame's width off.
//
// On X11 the frame counts as known only once the window manager announces it
// (_NET_FRAME_EXTENTS): before then Qt guesses it from the window tree, and may see the window
// half framed. The announcement is watched for, so the frame is taken the moment it is known.
class TOuterFrame : public QObject, public QAbstractNativeEventFilter {
public:
    TOuterFrame(QWidget& window, QSize minOuter, int maxOuterHeight, QMargins designFrame);

    QMargins margins() const { return margins_; }

    // The outer rectangle: for a minimized window the one it has when restored.
    QRect outer() const;
    void setOuterPosition(int left, int top);
    void setOuterSize(int width, int height);

    // Runs after every change of the outer size, the first sizing included.
    std::function<void()> onOuterResize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void takeMargins();
    std::optional<QMargins> knownFrame() const;
    void applyLimits();
    void applyPending();
    QSize clientSizeFor(QSize outer) const;
    QMargins frame() const { return margins_.isNull() ? designFrame_ : margins_; }

    QWidget& window_;
    QSize minOuter_;
    int maxOuterHeight_;
    QMargins designFrame_;
    int designFrameHeight_;
    ClientLimits limits_{};
    QMargins margins_;
    std::optional<QPoint> pendingPosition_;
    std::optional<QSize> pendingSize_;
    QTimer recheck_;
    std::uint32_t frameExtentsAtom_ = 0;
};

}  // namespace platform
