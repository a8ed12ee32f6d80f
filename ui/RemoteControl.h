#pragma once

#include <QObject>
#include <QString>

namespace ui {

class StripModel;

// The strip on the session bus, as resources/dbus/org.tocalet.Tocalet1.xml describes it: the
// adaptor generated from that file relays the calls to these slots and reads these properties.
// The methods act on the model as the buttons do and do nothing where a button would change
// nothing.
class RemoteControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Running READ isRunning)
    Q_PROPERTY(qlonglong ElapsedMs READ elapsedMs)
    Q_PROPERTY(QString Text READ text)
    Q_PROPERTY(int Alarm READ alarm)

public:
    explicit RemoteControl(StripModel& model);

    // Claims the name and exports the interface; gives the name, or an empty one without a bus.
    QString publish();

    bool isRunning() const;
    qlonglong elapsedMs() const;
    QString text() const;
    int alarm() const;

public slots:
    void StartStop();
    void Start();
    void Stop();
    void Reset();
    void ShowOptions();
    void Raise();
    void ShowAudience();

signals:
    void AlarmFired(int slot, const QString& text, bool rings);

private:
    void propertiesChanged(const QVariantMap& changed);

    StripModel& model_;
    bool published_ = false;
};

}  // namespace ui
