#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <string>

namespace ui {

class NetworkView;
class StripModel;

// The strip on the session bus, as resources/dbus/org.tocalet.Tocalet1.xml describes it: the
// adaptor generated from that file relays the calls to these slots and reads these properties.
// The methods act on the model as the buttons do and do nothing where a button would change
// nothing. The same object answers a desktop's org.freedesktop.Application calls, as
// resources/dbus/org.freedesktop.Application.xml describes them.
class RemoteControl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(bool Running READ isRunning)
    Q_PROPERTY(qlonglong ElapsedMs READ elapsedMs)
    Q_PROPERTY(QString Text READ text)
    Q_PROPERTY(int Alarm READ alarm)
    Q_PROPERTY(QString Message READ message)
    Q_PROPERTY(bool NetworkView READ networkView)

public:
    explicit RemoteControl(StripModel& model);

    // Claims the name (and the strip's own name, when given) and exports the interfaces; gives
    // the name, or an empty one without a bus.
    QString publish(const QString& stripName = {});

    bool isRunning() const;
    qlonglong elapsedMs() const;
    QString text() const;
    int alarm() const;
    QString message() const;
    bool networkView() const;
    // The network view that SetNetworkView turns on and off; none until given.
    void setNetworkView(NetworkView* view);

public slots:
    void StartStop();
    void Start();
    void Stop();
    void Reset();
    void ShowOptions();
    void Raise();
    void ShowAudience();
    // Refused with an error of the interface when no preset has the name or the settings file
    // cannot be saved; nothing is changed then.
    void LoadPreset(const QString& name);
    // Shows the message on the audience display until cleared; an empty one clears it.
    void SetMessage(const QString& text);
    void ClearMessage();
    // Turns the network view on or off, as the menu item does.
    void SetNetworkView(bool on);

public slots:
    void Activate(const QVariantMap& platformData);
    // Refused with org.freedesktop.DBus.Error.InvalidArgs for a name the desktop entry has not.
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);

signals:
    void AlarmFired(int slot, const QString& text, bool rings);

private:
    void propertiesChanged(const QVariantMap& changed);
    void refuse(const char* error, const std::string& message);

    StripModel& model_;
    NetworkView* network_ = nullptr;
    bool published_ = false;
};

}  // namespace ui
