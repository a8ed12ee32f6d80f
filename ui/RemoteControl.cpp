/*
 * Carries calls from the session bus to the main window and news of the window back to the bus.
 * The slots go through the handlers that the buttons and menu use, so a remote Start changes the
 * same stopwatch and captions as a click. The window then calls back as it would for a click, and
 * those callbacks send out the changed properties. Until publish() has obtained a name, the
 * callbacks send nothing.
 */
#include "ui/RemoteControl.h"

#include <QApplication>
#include <QTimer>
#include <QVariantMap>

#include "platform/SessionBus.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

namespace ui {

TRemoteControl::TRemoteControl(TForm1& form) : form_(form) { form_.addWatcher(this); }

TRemoteControl::~TRemoteControl() { form_.removeWatcher(this); }

QString TRemoteControl::publish() {
    const QString name = platform::publishOnSessionBus(this);
    published_ = !name.isEmpty();
    return name;
}

bool TRemoteControl::isRunning() const { return form_.running(); }
qlonglong TRemoteControl::elapsedMs() const { return form_.elapsedMs(); }
QString TRemoteControl::text() const { return form_.counterText(); }
int TRemoteControl::alarm() const { return form_.lastAlarm(); }

void TRemoteControl::StartStop() {
    guarded([this] { form_.ButtonStartClick(); });
}

void TRemoteControl::Start() {
    // StartStop toggles, so the state is checked first: a second Start would otherwise stop the
    // count.
    if (!form_.running()) StartStop();
}

void TRemoteControl::Stop() {
    if (form_.running()) StartStop();
}

void TRemoteControl::Reset() {
    guarded([this] { form_.ButtonResetClick(); });
}

void TRemoteControl::ShowOptions() {
    // The dialog runs its own event loop: the caller gets its answer first, and a dialog already
    // open is brought forward rather than opened twice.
    QTimer::singleShot(0, &form_, [this] {
        // Checked when the timer fires, not when the call arrives, so of two quick calls the
        // second finds the first one's dialog.
        if (QWidget* open = QApplication::activeModalWidget()) {
            open->raise();
            open->activateWindow();
            return;
        }
        form_.RaiseWindow();
        guarded([this] { form_.OptionClick(); });
    });
}

void TRemoteControl::Raise() { form_.RaiseWindow(); }

void TRemoteControl::ShowAudience() {
    guarded([this] { form_.ShowAudience(); });
}

void TRemoteControl::runningChanged() {
    if (!published_) return;
    propertiesChanged({{QStringLiteral("Running"), isRunning()}});
}

void TRemoteControl::countShown() {
    if (!published_) return;
    propertiesChanged(
        {{QStringLiteral("ElapsedMs"), elapsedMs()}, {QStringLiteral("Text"), text()}});
}

void TRemoteControl::alarmFired(int slot, bool rings) {
    if (!published_) return;
    // The window stores the slot as its last alarm before calling here, so a client that reads
    // Alarm on this signal gets the same number.
    propertiesChanged({{QStringLiteral("Alarm"), slot}});
    emit AlarmFired(slot, form_.alarmText(slot), rings);
}

void TRemoteControl::propertiesChanged(const QVariantMap& changed) {
    // The last argument lists properties invalidated without a value; it stays empty because the
    // new values travel in the map.
    platform::emitBusSignal(QString::fromLatin1(platform::kBusPath),
                            QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"),
                            {QString::fromLatin1(platform::kBusInterface), changed, QStringList()});
}

}  // namespace ui
