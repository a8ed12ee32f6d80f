#include "platform/OuterFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/Xcb.h"

namespace platform {

namespace {

// A double as an int, clamped: a wild scale or frame must not overflow the conversion.
int clampToInt(double x) {
    // std::clamp would let NaN through, and converting NaN to int is undefined.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// The device pixels of one frame side that Qt reports as m: those n with qRound(n / scale) == m.
// The small allowance keeps an exact product from rounding across a whole pixel.
int thinnestSide(int m, qreal scale) {
    // For m = 5 at scale 1.5, ceil(6.75) gives 7, and 7 / 1.5 = 4.67 does round to 5.
    return std::max(0, clampToInt(std::ceil((m - 0.5) * scale - 1e-9)));
}
int thickestSide(int m, qreal scale) {
    // One less than the first n that rounds to m + 1: for m = 5 at scale 1.5, ceil(8.25) - 1 = 8.
    return std::max(0, clampToInt(std::ceil((m + 0.5) * scale - 1e-9) - 1));
}

}  // namespace

// Whole margins leave the frame's device pixels uncertain, so the minimum reckons with the
// thinnest possible frame and the maximum with the thickest. The maximum is never less than what
// the design frame leaves.
ClientLimits clientLimits(QSize minOuter, int maxOuterHeight, QMargins margins, qreal scale,
                          int designFrameHeight) {
    // QT_SCALE_FACTOR=0 and the like give no usable scale; such a screen is taken as unscaled.
    if (!(scale >= 1e-3 && scale <= 1e3)) scale = 1.0;
    // Added as doubles, since two clamped sides could overflow an int.
    auto sum = [](int a, int b) { return clampToInt(static_cast<double>(a) + b); };
    const int thinX =
        sum(thinnestSide(margins.left(), scale), thinnestSide(margins.right(), scale));
    const int thinY =
        sum(thinnestSide(margins.top(), scale), thinnestSide(margins.bottom(), scale));
    const int thickY =
        sum(thickestSide(margins.top(), scale), thickestSide(margins.bottom(), scale));
    auto atLeast = [scale](int outer, int frame) {
        // With outer 100, scale 1.5 and a frame of 14 pixels, (150 - 14) / 1.5 = 90.67 becomes 91.
        return std::max(0, clampToInt(std::ceil((outer * scale - frame) / scale - 1e-9)));
    };
    // With outer 200, scale 1.5 and thickY 16, the first term is 189; a design frame of 10 raises
    // the result to 190.
    const int maxHeight =
        std::max(clampToInt(std::floor((maxOuterHeight * scale - thickY) / scale + 1e-9)),
                 clampToInt(static_cast<double>(maxOuterHeight) - std::max(0, designFrameHeight)));
    return {QSize(atLeast(minOuter.width(), thinX), atLeast(minOuter.height(), thinY)),
            std::max(1, maxHeight)};
}

std::optional<QRect> placeOnScreens(QPoint topLeft, QSize size, int handleHeight,
                                    const QList<QRect>& areas) {
    // Far beyond any screen, and small enough that no edge of a rectangle overflows.
    constexpr int far = 1 << 24;
    // A screen measured at an unusable scale can be billions of pixels wide: its width alone
    // would overflow.
    const QRect reach(QPoint(-far, -far), QPoint(far, far));
    QList<QRect> usable;
    for (const QRect& a : areas)
        if (!a.isEmpty()) usable << a.intersected(reach);
    if (usable.isEmpty()) return std::nullopt;
    const QRect outer(
        QPoint(std::clamp(topLeft.x(), -far, far), std::clamp(topLeft.y(), -far, far)),
        QSize(std::clamp(size.width(), 1, far), std::clamp(size.height(), 1, far)));
    QRegion screens;
    for (const QRect& a : usable) screens += a;
    const QRect handle(outer.topLeft(),
                       QSize(outer.width(), std::clamp(handleHeight, 1, outer.height())));
    if (QRegion(handle).subtracted(screens).isEmpty()) return std::nullopt;

    auto gap = [](int from, int to, int lo, int hi) {
        return std::max<std::int64_t>({0, std::int64_t{lo} - to, std::int64_t{from} - hi});
    };
    const QRect* nearest = nullptr;
    std::int64_t best = 0;
    for (const QRect& a : usable) {
        const std::int64_t dx = gap(outer.left(), outer.right(), a.left(), a.right());
        const std::int64_t dy = gap(outer.top(), outer.bottom(), a.top(), a.bottom());
        const std::int64_t d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            nearest = &a;
            best = d;
        }
    }
    const QRect& a = *nearest;
    const int width = std::min(outer.width(), a.width());
    const int left = std::clamp(outer.left(), a.left(), a.left() + a.width() - width);
    const int top =
        std::clamp(outer.top(), a.top(), std::max(a.top(), a.bottom() + 1 - outer.height()));
    return QRect(left, top, width, outer.height());
}

TOuterFrame::TOuterFrame(QWidget& window, QSize minOuter, int maxOuterHeight, QMargins designFrame)
    : QObject(&window),
      window_(window),
      minOuter_(minOuter),
      maxOuterHeight_(maxOuterHeight),
      designFrame_(designFrame),
      designFrameHeight_(designFrame.top() + designFrame.bottom()) {
    window_.installEventFilter(this);
    // The window manager may announce a new frame (a maximized one is thinner) after the
    // resize that comes with it, and Qt sends no event for that; so look again a little later.
    recheck_.setSingleShot(true);
    recheck_.setInterval(100);
    connect(&recheck_, &QTimer::timeout, this, &TOuterFrame::takeMargins);
    if (xcb_connection_t* c = xcb::connection()) {
        if (const xcb_atom_t atom = xcb::atomNamed(c, "_NET_FRAME_EXTENTS"); atom != XCB_ATOM_NONE)
            frameExtentsAtom_ = atom;
        qGuiApp->installNativeEventFilter(this);
    }
    applyLimits();
}

QRect TOuterFrame::outer() const {
    const QRect client = window_.isMinimized() ? window_.normalGeometry() : window_.geometry();
    return client.marginsAdded(frame());
}

void TOuterFrame::setOuterPosition(int left, int top) {
    // Remembered as an outer position, because the offset used now may not be that of the real
    // frame.
    if (margins_.isNull()) pendingPosition_ = QPoint(left, top);
    const QMargins f = frame();
    window_.setGeometry(QRect(QPoint(left + f.left(), top + f.top()), window_.size()));
}

QSize TOuterFrame::clientSizeFor(QSize outer) const {
    const QSize client = outer.shrunkBy(frame());
    // From the outer maximum up, the client takes the exact limit, which rounding in clientLimits
    // can make differ from the outer height less the margins.
    if (outer.height() < maxOuterHeight_) return client;
    return {client.width(), limits_.maximumHeight};
}

void TOuterFrame::setOuterSize(int width, int height) {
    if (margins_.isNull()) pendingSize_ = QSize(width, height);
    window_.resize(clientSizeFor(QSize(width, height)));
}

void TOuterFrame::applyPending() {
    // The window was asked for under this very frame: asking again could only undo what the
    // user has done with it since.
    if (margins_ == designFrame_) {
        pendingPosition_.reset();
        pendingSize_.reset();
    }
    if (!pendingSize_) return;
    const QSize size = *pendingSize_;
    // Cleared before the window changes, since the resulting Move and Resize events lead back to
    // takeMargins.
    pendingSize_.reset();
    if (!pendingPosition_) {
        setOuterSize(size.width(), size.height());
        return;
    }
    const QPoint client = *pendingPosition_ + QPoint(margins_.left(), margins_.top());
    pendingPosition_.reset();
    window_.setGeometry(QRect(client, clientSizeFor(size)));
}

void TOuterFrame::applyLimits() {
    limits_ = clientLimits(minOuter_, maxOuterHeight_, frame(), window_.devicePixelRatioF(),
                           designFrameHeight_);
    window_.setMinimumSize(limits_.minimum);
    window_.setMaximumSize(QWIDGETSIZE_MAX, limits_.maximumHeight);
}

std::optional<QMargins> TOuterFrame::knownFrame() const {
    const QWindow* handle = window_.windowHandle();
    if (!handle || !handle->handle()) return std::nullopt;
    xcb_connection_t* c = xcb::connection();
    if (!c || !frameExtentsAtom_) return handle->frameMargins();
    const xcb::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(handle->winId()),
                                                frameExtentsAtom_, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * sizeof(std::uint32_t))
        return std::nullopt;
    // Left, right, top, bottom, in device pixels; Qt gives margins in whole independent pixels.
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const qreal scale = handle->devicePixelRatio() > 0 ? handle->devicePixelRatio() : 1.0;
    auto side = [scale](std::uint32_t n) { return clampToInt(std::round(n / scale)); };
    return QMargins(side(v[0]), side(v[2]), side(v[1]), side(v[3]));
}

void TOuterFrame::takeMargins() {
    const std::optional<QMargins> known = knownFrame();
    if (!known) return;
    const QMargins m = *known;
    // Also ends the recursion: margins_ is stored before the calls below, so events they cause
    // find nothing new.
    if (m == margins_) return;
    margins_ = m;
    // Must precede applyPending, whose sizes use the new limits and would be held to the old ones
    // by Qt.
    applyLimits();
    if (!m.isNull()) applyPending();
    // The outer width has changed with the frame even where the client's has not.
    if (onOuterResize) onOuterResize();
}

bool TOuterFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::WindowStateChange:
            case QEvent::PlatformSurface:
                takeMargins();
                recheck_.start();
                break;
            case QEvent::Resize:
                takeMargins();
                // Restarting the timer turns a burst of events into one look after the last.
                recheck_.start();
                if (onOuterResize) onOuterResize();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TOuterFrame::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!frameExtentsAtom_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked out.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    const QWindow* handle = window_.windowHandle();
    // The filter sees events for the whole application, so other windows' properties are passed
    // over.
    if (property->atom != frameExtentsAtom_ || !handle || !handle->handle() ||
        property->window != handle->winId())
        return false;
    // Taken outside Qt's handling of the event, since taking it may move and resize the window.
    QMetaObject::invokeMethod(this, &TOuterFrame::takeMargins, Qt::QueuedConnection);
    return false;
}

}  // namespace platform
