#include "ui/LauncherEntry.h"

#include <QString>
#include <QVariantMap>
#include <cmath>

#include "platform/SessionBus.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

constexpr char kLauncherInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kDesktopEntry[] = "application://org.tocalet.Tocalet.desktop";
constexpr char kEntryPath[] = "/org/tocalet/Tocalet/LauncherEntry";

}  // namespace

LauncherEntry::LauncherEntry(StripModel& model) : model_(model) {
    connect(&model_, &StripModel::runningChanged, this, &LauncherEntry::update);
    connect(&model_, &StripModel::countChanged, this, [this] {
        shareDue_ = true;
        update();
    });
    connect(&model_, &StripModel::barChanged, this, &LauncherEntry::update);
    connect(&model_, &StripModel::flashChanged, this, &LauncherEntry::update);
    connect(&model_, &StripModel::resetDone, this, [this] { answered_ = true; });
    connect(&model_, &StripModel::alarmFired, this, [this] { answered_ = false; });
}

void LauncherEntry::update() {
    // A taskbar draws the share over a few dozen pixels: hundredths are all it can show.
    const int percent = static_cast<int>(std::lround(model_.barShare() * 100.0));
    const bool urgent = model_.flashing() && model_.running() && !answered_;
    const bool shown = percent > 0, wasShown = percent_ > 0;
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
