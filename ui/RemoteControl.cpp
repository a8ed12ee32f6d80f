#include "ui/RemoteControl.h"

#include <QApplication>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include "DesktopApplicationAdaptor.h"
#include "RemoteControlAdaptor.h"
#include "platform/SessionBus.h"
#include "settings/Presets.h"
#include "ui/ErrorBox.h"
#include "ui/NetworkView.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

constexpr char kNoSuchPreset[] = "org.tocalet.Tocalet1.Error.NoSuchPreset";
constexpr char kFailed[] = "org.tocalet.Tocalet1.Error.Failed";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// The desktop entry's actions, each as its Exec line's option does it.
struct TDesktopAction {
    const char* name;
    void (RemoteControl::*run)();
    const char* preset;
};
constexpr TDesktopAction kDesktopActions[] = {
    {"start-stop", &RemoteControl::StartStop, nullptr},
    {"reset", &RemoteControl::Reset, nullptr},
    {"audience", &RemoteControl::ShowAudience, nullptr},
    {"preset-talk", nullptr, "学会発表"},
    {"preset-exam", nullptr, "試験"},
};

}  // namespace

RemoteControl::RemoteControl(StripModel& model) : model_(model) {
    // Owned by this object, which the bus then exports through it.
    new RemoteControlAdaptor(this);
    new DesktopApplicationAdaptor(this);
    connect(&model_, &StripModel::runningChanged, this, [this](bool running) {
        if (published_) propertiesChanged({{QStringLiteral("Running"), running}});
    });
    connect(&model_, &StripModel::countChanged, this, [this] {
        if (published_)
            propertiesChanged(
                {{QStringLiteral("ElapsedMs"), elapsedMs()}, {QStringLiteral("Text"), text()}});
    });
    connect(&model_, &StripModel::messageChanged, this, [this] {
        if (published_) propertiesChanged({{QStringLiteral("Message"), message()}});
    });
    connect(&model_, &StripModel::alarmFired, this,
            [this](int slot, const QString& text, int /*bells*/, bool rings) {
                if (!published_) return;
                propertiesChanged({{QStringLiteral("Alarm"), slot}});
                emit AlarmFired(slot, text, rings);
            });
}

QString RemoteControl::publish(const QString& stripName) {
    const QString name = platform::publishOnSessionBus(this, stripName);
    published_ = !name.isEmpty();
    return name;
}

bool RemoteControl::isRunning() const { return model_.running(); }
qlonglong RemoteControl::elapsedMs() const { return model_.elapsedMs(); }
QString RemoteControl::text() const { return model_.text(); }
int RemoteControl::alarm() const { return model_.lastAlarm(); }
QString RemoteControl::message() const { return model_.message(); }

void RemoteControl::StartStop() {
    guarded([this] { model_.startStop(); });
}

void RemoteControl::Start() {
    guarded([this] { model_.start(); });
}

void RemoteControl::Stop() {
    guarded([this] { model_.stop(); });
}

void RemoteControl::Reset() {
    guarded([this] { model_.reset(); });
}

void RemoteControl::ShowOptions() {
    // The dialog runs its own event loop: the caller gets its answer first, and a dialog already
    // open is brought forward rather than opened twice.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            open->raise();
            open->activateWindow();
            return;
        }
        model_.showStrip();
        model_.showOptions();
    });
}

void RemoteControl::Raise() { model_.showStrip(); }

void RemoteControl::ShowAudience() { model_.showAudience(); }

void RemoteControl::LoadPreset(const QString& name) {
    const std::string wanted = name.toStdString();
    try {
        if (model_.loadPreset(wanted)) return;
        refuse(kNoSuchPreset, settings::missingPresetText(wanted, model_.presets()));
    } catch (const std::exception& e) {
        refuse(kFailed, e.what());
    }
}

void RemoteControl::Activate(const QVariantMap& /*platformData*/) { Raise(); }

void RemoteControl::ActivateAction(const QString& name, const QVariantList& /*parameter*/,
                                   const QVariantMap& /*platformData*/) {
    for (const TDesktopAction& action : kDesktopActions) {
        if (name != QLatin1String(action.name)) continue;
        if (action.preset)
            LoadPreset(QString::fromUtf8(action.preset));
        else
            (this->*action.run)();
        return;
    }
    refuse(kInvalidArgs, "no action " + name.toStdString());
}

void RemoteControl::Open(const QStringList& /*uris*/, const QVariantMap& /*platformData*/) {
    Raise();
}
void RemoteControl::SetMessage(const QString& text) { model_.setMessage(text); }

void RemoteControl::ClearMessage() { model_.clearMessage(); }

bool RemoteControl::networkView() const { return network_ && network_->isOn(); }

void RemoteControl::setNetworkView(NetworkView* view) {
    network_ = view;
    if (!view) return;
    connect(view, &NetworkView::changed, this, [this] {
        if (published_) propertiesChanged({{QStringLiteral("NetworkView"), networkView()}});
    });
}

void RemoteControl::SetNetworkView(bool on) {
    if (!network_) return refuse(kFailed, "no network view");
    try {
        network_->setOn(on);
    } catch (const std::exception& e) {
        refuse(kFailed, e.what());
    }
}

void RemoteControl::refuse(const char* error, const std::string& message) {
    // The caller hears of it; a box would hold the reply up until someone at the strip saw it.
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(error), QString::fromStdString(message));
    else
        showStandardError(std::runtime_error(message));
}

void RemoteControl::propertiesChanged(const QVariantMap& changed) {
    platform::emitBusSignal(QString::fromLatin1(platform::kBusPath),
                            QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"),
                            {QString::fromLatin1(platform::kBusInterface), changed, QStringList()});
}

}  // namespace ui
