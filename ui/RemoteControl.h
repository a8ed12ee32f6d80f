#pragma once

#include <QObject>
#include <QString>

#include "ui/StripWatcher.h"

namespace ui {

class TForm1;

// The strip on the session bus: its Start and Reset buttons, the options and the window as
// methods, what it shows as properties, and each firing as a signal. The methods act as the
// buttons do and do nothing where a button would change nothing.
class TRemoteControl : public QObject, public IStripWatcher {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tocalet.Tocalet1")
    Q_PROPERTY(bool Running READ isRunning)
    Q_PROPERTY(qlonglong ElapsedMs READ elapsedMs)
    Q_PROPERTY(QString Text READ text)
    Q_PROPERTY(int Alarm READ alarm)

public:
    explicit TRemoteControl(TForm1& form);
    ~TRemoteControl() override;

    // Claims the name and exports the interface; gives the name, or an empty one without a bus.
    QString publish();

    bool isRunning() const;
    qlonglong elapsedMs() const;
    QString text() const;
    int alarm() const;

    void runningChanged() override;
    void countShown() override;
    void alarmFired(int slot, bool rings) override;

public slots:
    Q_SCRIPTABLE void StartStop();
    Q_SCRIPTABLE void Start();
    Q_SCRIPTABLE void Stop();
    Q_SCRIPTABLE void Reset();
    Q_SCRIPTABLE void ShowOptions();
    Q_SCRIPTABLE void Raise();
    Q_SCRIPTABLE void ShowAudience();

signals:
    Q_SCRIPTABLE void AlarmFired(int slot, const QString& text, bool rings);

private:
    void propertiesChanged(const QVariantMap& changed);

    TForm1& form_;
    bool published_ = false;
};

}  // namespace ui
