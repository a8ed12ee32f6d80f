/*
 * Watches the form and sends the bar's share and the urgent state over the session bus. The
 * watcher callbacks keep shareDue_ and answered_; update combines them with the form's state,
 * compares the result with what was last sent and emits a signal if needed. The form is used again
 * in the destructor, so it must outlive this object.
 */
#include "ui/LauncherEntry.h"

#include <QString>
#include <QVariantMap>
#include <cmath>

#include "platform/SessionBus.h"
#include "ui/Unit1.h"

namespace ui {

namespace {

constexpr char kLauncherInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kDesktopEntry[] = "application://org.tocalet.Tocalet.desktop";
constexpr char kEntryPath[] = "/org/tocalet/Tocalet/LauncherEntry";

}  // namespace

TLauncherEntry::TLauncherEntry(TForm1& form) : form_(form) { form_.addWatcher(this); }

TLauncherEntry::~TLauncherEntry() { form_.removeWatcher(this); }

void TLauncherEntry::update() {
    // A taskbar draws the share over a few dozen pixels: hundredths are all it can show.
    const int percent = static_cast<int>(std::lround(form_.barShare() * 100.0));
    const bool urgent = form_.flashing() && form_.running() && !answered_;
    const bool shown = percent > 0, wasShown = percent_ > 0;
    // 41 to 42 waits for shareDue_; 0 to 1, 1 to 0 or a change in urgent goes out at once.
    if (urgent == urgent_ && shown == wasShown && (percent == percent_ || !shareDue_)) return;
    shareDue_ = false;
    percent_ = percent;
    urgent_ = urgent;
    const QVariantMap properties{{QStringLiteral("progress"), percent / 100.0},
                                 {QStringLiteral("progress-visible"), percent > 0},
                                 {QStringLiteral("urgent"), urgent}};
    platform::emitBusSignal(QString::fromLatin1(kEntryPath),
                            QString::fromLatin1(kLauncherInterface), QStringLiteral("Update"),
                            {QString::fromLatin1(kDesktopEntry), properties});
}

}  // namespace ui
