#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDomDocument>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <vector>

#include "Tocalet1Proxy.h"
#include "support/DeafSocket.h"
#include "support/RealProgram.h"
#include "support/RequireBus.h"

// The real program on the session bus of $DBUS_SESSION_BUS_ADDRESS (this test process's own
// dbus-daemon, see support::ownDesktop), called and heard from this process as any other client
// would: through the proxy generated from the interface file the program's adaptor is generated
// from.

namespace {

const QString kService = QStringLiteral("org.tocalet.Tocalet");
const QString kPath = QStringLiteral("/org/tocalet/Tocalet");
const QString kInterface = QStringLiteral("org.tocalet.Tocalet1");
// ButtonStart's middle, in client coordinates of the design layout.
constexpr int kStartX = 76;
constexpr int kStartY = 12;

// Qt keeps one shared session connection per process, so calls, listeners and the notification
// server all use the same one.
QDBusConnection bus() { return QDBusConnection::sessionBus(); }

using Proxy = org::tocalet::Tocalet1;

std::unique_ptr<Proxy> proxyFor(const QString& service) {
    auto proxy = std::make_unique<Proxy>(service, kPath, bus());
    proxy->setTimeout(10'000);
    return proxy;
}

// A method of the interface by its name, or any other name, which the program must refuse.
QDBusMessage call(const QString& method, const QString& service = kService) {
    const std::unique_ptr<Proxy> proxy = proxyFor(service);
    static const std::map<QString, QDBusPendingReply<> (Proxy::*)()> methods{
        {QStringLiteral("StartStop"), &Proxy::StartStop},
        {QStringLiteral("Start"), &Proxy::Start},
        {QStringLiteral("Stop"), &Proxy::Stop},
        {QStringLiteral("Reset"), &Proxy::Reset},
        {QStringLiteral("ShowOptions"), &Proxy::ShowOptions},
        {QStringLiteral("Raise"), &Proxy::Raise},
        {QStringLiteral("ShowAudience"), &Proxy::ShowAudience},
    };
    const auto known = methods.find(method);
    if (known == methods.end()) return proxy->call(method);
    QDBusPendingReply<> reply = (proxy.get()->*known->second)();
    reply.waitForFinished();
    return reply.reply();
}

// A property as the proxy reads it: an invalid value when the program does not answer.
QVariant property(const QString& name, const QString& service = kService) {
    return proxyFor(service)->property(name.toLatin1().constData());
}

// The process that owns a bus name, 0 when none does.
qint64 ownerPid(const QString& name) {
    // For a name without an owner the bus daemon answers with an error, which makes the reply
    // invalid.
    const QDBusReply<uint> pid = bus().interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

// The program claims its name once its window is up.
bool waitForName(const QString& name, qint64 pid) {
    // Compares the pid and not just the name's presence: a name that another process holds does
    // not count.
    return RealProgram::waitFor([&] { return ownerPid(name) == pid; }, 10'000);
}

// The part before the first " - ": "00:05 - Tocalet" gives "00:05".
QString countOf(const RealProgram& p) { return p.title().section(QStringLiteral(" - "), 0, 0); }

// Whether the title shows a count other than `from` within a while: the count moves.
bool countMovesFrom(const RealProgram& p, const QString& from) {
    return RealProgram::waitFor([&] { return countOf(p) != from; }, 5000);
}

// Whether the count stays as it is over 1.5 s, three ticks of a running count, once the title
// shows what the program counted last.
bool countStays(const RealProgram& p, const QString& service = kService) {
    // After a stop the title may still be behind the program's own count, and its last repaint
    // would look like a count that moves. The result is not used: if the two never agree, the
    // comparison below decides.
    RealProgram::waitFor(
        [&] { return QVariant(countOf(p)) == property(QStringLiteral("Text"), service); }, 5000);
    const QString before = countOf(p);
    QTest::qWait(1500);
    return countOf(p) == before;
}

// A program whose name is claimed and whose window is up.
void startOnBus(RealProgram& p, const QByteArray& settings = {}, const QStringList& env = {}) {
    // The settings are written before the start, so that the program finds them when it comes up;
    // empty settings leave the file alone. The function returns void because the ASSERT macros
    // need that.
    if (!settings.isEmpty()) p.writeSettings(settings);
    ASSERT_TRUE(p.start(env));
    ASSERT_TRUE(waitForName(kService, p.pid()))
        << "the program did not claim " << kService.toStdString();
}

// What the program sends on the bus, as a listener records it.
class Listener : public QObject {
    Q_OBJECT
public:
    // The arguments of one AlarmFired signal; slots count from 0, so [Alarm0] is slot 0.
    struct Fired {
        int slot;
        QString text;
        bool rings;
    };

    // An empty service name matches any sender, so a copy under its pid name is heard as well. The
    // SLOT strings are matched to the signal's argument types at run time: a wrong type here
    // compiles and simply hears nothing. Create the listener before the program, or the first
    // signals are missed.
    Listener() {
        bus().connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onProperties(QString, QVariantMap, QStringList)));
        bus().connect(QString(), kPath, kInterface, QStringLiteral("AlarmFired"), this,
                      SLOT(onAlarm(int, QString, bool)));
        bus().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                      QStringLiteral("Update"), this, SLOT(onUpdate(QString, QVariantMap)));
    }

    // One map for each PropertiesChanged signal, in order of arrival; a map holds only the
    // properties that the signal named.
    std::vector<QVariantMap> changes;
    std::vector<Fired> fired;
    std::vector<QVariantMap> updates;
    // Runs parallel to updates: entries[i] names the application that updates[i] is about.
    QStringList entries;

public slots:
    // The signal is shared by all the interfaces on the path and names the one it is about in its
    // first argument, so others are dropped here.
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kInterface) changes.push_back(changed);
    }
    void onAlarm(int slot, const QString& text, bool rings) {
        fired.push_back({slot, text, rings});
    }
    void onUpdate(const QString& entry, const QVariantMap& properties) {
        entries << entry;
        updates.push_back(properties);
    }
};

// A stand-in for the desktop's notification server: it owns the name and counts what it gets.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static constexpr char kName[] = "org.freedesktop.Notifications";
    // The object is registered before the name is claimed, so a client that sees the name finds
    // Notify behind it. Only the slot marked Q_SCRIPTABLE is exported. The result is false when
    // another process already owns the name.
    bool start() {
        return bus().registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportScriptableSlots) &&
               bus().registerService(QString::fromLatin1(kName));
    }
    // Undone in the reverse order of start(): the name goes first, so that no client finds it with
    // nothing behind it.
    ~NotificationServer() override {
        bus().unregisterService(QString::fromLatin1(kName));
        bus().unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    struct Shown {
        QString app;
        QString summary;
        QString body;
        uint replaces;
    };
    std::vector<Shown> shown;
    std::vector<uint> closed;

public slots:
    // A new notification gets the next id; a replaced one keeps its own.
    Q_SCRIPTABLE uint Notify(const QString& app, uint replaces, const QString&,
                             const QString& summary, const QString& body, const QStringList&,
                             const QVariantMap&, int) {
        shown.push_back({app, summary, body, replaces});
        return replaces ? replaces : static_cast<uint>(shown.size());
    }
    Q_SCRIPTABLE void CloseNotification(uint id) { closed.push_back(id); }
};

// An interface element as a list of its members, each with its signature, in a fixed order.
QStringList membersOf(const QDomDocument& document, const QString& interface) {
    QStringList members;
    const QDomNodeList interfaces = document.elementsByTagName(QStringLiteral("interface"));
    for (int i = 0; i < interfaces.size(); ++i) {
        const QDomElement e = interfaces.at(i).toElement();
        if (e.attribute(QStringLiteral("name")) != interface) continue;
        for (QDomElement m = e.firstChildElement(); !m.isNull(); m = m.nextSiblingElement()) {
            QStringList parts{m.tagName(), m.attribute(QStringLiteral("name")),
                              m.attribute(QStringLiteral("type")),
                              m.attribute(QStringLiteral("access"))};
            for (QDomElement a = m.firstChildElement(QStringLiteral("arg")); !a.isNull();
                 a = a.nextSiblingElement(QStringLiteral("arg")))
                parts << a.attribute(QStringLiteral("direction")) +
                             a.attribute(QStringLiteral("type")) + QLatin1Char(' ') +
                             a.attribute(QStringLiteral("name"));
            members << parts.join(QLatin1Char(' ')).simplified();
        }
    }
    members.sort();
    return members;
}

// What the running program tells a desktop tool of its interface is the interface file.
TEST(RemoteControl, TheInterfaceOnTheBusIsTheInterfaceFile) {
    REQUIRE_BUS();
    QFile file(QStringLiteral(TOCALET_BUS_INTERFACE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument described;
    ASSERT_TRUE(described.setContent(&file));
    const QStringList expected = membersOf(described, kInterface);
    ASSERT_EQ(expected.size(), 18) << expected.join(QLatin1Char('\n')).toStdString();

    RealProgram p;
    startOnBus(p);
    const support::ChildRun gdbus = support::runChild(
        QStringLiteral("gdbus"),
        {"introspect", "--session", "--dest", kService, "--object-path", kPath, "--xml"});
    ASSERT_EQ(gdbus.exitCode, 0) << gdbus.errors.toStdString();
    QDomDocument told;
    ASSERT_TRUE(told.setContent(gdbus.output)) << gdbus.output.toStdString();
    EXPECT_EQ(membersOf(told, kInterface), expected);
}

// One program goes through the whole test, so each block starts from the state that the one before
// left: counting after gdbus, stopped after the table, at 00:00 after Reset.
TEST(RemoteControl, EachMethodActsAsItsButtonAndNoMoreFromAnotherProcess) {
    REQUIRE_BUS();
    RealProgram p;
    startOnBus(p);
    EXPECT_EQ(p.title(), QStringLiteral("00:00 - Tocalet"));

    // The call a global shortcut would run.
    const support::ChildRun gdbus = support::runChild(
        QStringLiteral("gdbus"), {"call", "--session", "--dest", kService, "--object-path", kPath,
                                  "--method", kInterface + QStringLiteral(".StartStop")});
    ASSERT_EQ(gdbus.exitCode, 0) << gdbus.errors.toStdString();
    EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00"))) << p.title().toStdString();
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(true));

    // The first row relies on the gdbus call above having started the count. Each row then starts
    // where the last one ended, so their order matters.
    const struct {
        const char* method;
        bool running;  // afterwards
    } steps[] = {
        {"Start", true},  // running already: nothing
        {"Stop", false},  // stops
        {"Stop", false},  // stopped already: nothing
        {"Start", true},  // goes on from where it stood
        {"StartStop", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.method);
        const QString before = countOf(p);
        ASSERT_EQ(call(QString::fromLatin1(s.method)).type(), QDBusMessage::ReplyMessage);
        // Read with no wait: the test expects the method to have acted by the time its reply is
        // here.
        EXPECT_EQ(property(QStringLiteral("Running")), QVariant(s.running));
        if (s.running)
            EXPECT_TRUE(countMovesFrom(p, countOf(p))) << p.title().toStdString();
        else
            EXPECT_TRUE(countStays(p)) << p.title().toStdString();
        // Compared as text, which works because both have the same width: "00:10" is greater than
        // "00:09".
        EXPECT_GE(countOf(p), before) << "the count never goes back but at Reset";
    }

    // The window's own buttons go on from the state the calls left: its Start button, clicked,
    // starts, and a call stops what the click started.
    p.click(kStartX, kStartY);
    // A click travels through the X server and has no reply to wait for, so the property is
    // polled.
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return property(QStringLiteral("Running")) == QVariant(true); }, 5000));
    ASSERT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    // The count was just stopped by a call and not by the button. If the button kept a state of
    // its own, this click would try to stop and Running would stay false.
    p.click(kStartX, kStartY);
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return property(QStringLiteral("Running")) == QVariant(true); }, 5000));
    p.click(kStartX, kStartY);
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return property(QStringLiteral("Running")) == QVariant(false); }, 5000));

    ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(RealProgram::waitFor([&] { return countOf(p) == "00:00"; }, 5000))
        << p.title().toStdString();
    EXPECT_EQ(property(QStringLiteral("Text")), QVariant(QStringLiteral("00:00")));
    // The count stood still before the Reset, and Reset does not start it.
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(false));

    // Another window in front; Raise brings the strip back.
    RealProgram other;
    // This copy gets a bus address with no socket behind it, so it claims no name and the calls
    // below can reach only p.
    ASSERT_TRUE(other.start({QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") +
                             other.scratch() + QStringLiteral("/none")}));
    RealProgram::run(QStringLiteral("xdotool"), {"windowactivate", "--sync", other.window()});
    auto active = [] {
        return RealProgram::run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed();
    };
    // Compared as numbers, since the two sides may write the id differently: base 0 reads both a
    // decimal id and one with a leading 0x.
    ASSERT_EQ(active().toULongLong(), other.window().toULongLong(nullptr, 0));
    ASSERT_EQ(call(QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return active().toULongLong() == p.window().toULongLong(nullptr, 0); }, 5000));

    // The options open once, however often they are asked for, and the call does not wait
    // for the dialog.
    ASSERT_EQ(call(QStringLiteral("ShowOptions")).type(), QDBusMessage::ReplyMessage);
    const auto dialog = RealProgram::waitFor([&] { return p.findWindow("^オプション$"); }, 5000);
    ASSERT_TRUE(dialog.has_value());
    ASSERT_EQ(call(QStringLiteral("ShowOptions")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    // The strip and one dialog: neither the second ShowOptions nor Raise opened another.
    EXPECT_EQ(p.windows().size(), 2);
    // Start and Reset still work while the dialog is open, as the buttons do.
    ASSERT_EQ(call(QStringLiteral("StartStop")).type(), QDBusMessage::ReplyMessage);
    // The Reset above left the count at 00:00, so anything else in the title shows that StartStop
    // worked behind the dialog.
    EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00")));
    RealProgram::pressKeys(*dialog, {QStringLiteral("Escape")});
    EXPECT_TRUE(RealProgram::waitFor([&] { return p.windows().size() == 1; }, 5000));
    // A method that the interface does not have must be refused, not ignored.
    EXPECT_EQ(call(QStringLiteral("NoSuchMethod")).type(), QDBusMessage::ErrorMessage);
}

TEST(RemoteControl, PropertiesTellTheCountAndChangesArriveOnceASecondAtMost) {
    REQUIRE_BUS();
    Listener heard;
    RealProgram p;
    startOnBus(p);
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(false));
    EXPECT_EQ(property(QStringLiteral("ElapsedMs")), QVariant(qlonglong(0)));
    EXPECT_EQ(property(QStringLiteral("Text")), QVariant(QStringLiteral("00:00")));
    EXPECT_EQ(property(QStringLiteral("Alarm")), QVariant(-1));
    // The changes are still empty although the properties were read: reading must not set off a
    // signal.
    EXPECT_TRUE(heard.changes.empty()) << "a strip left alone says nothing";

    ASSERT_EQ(call(QStringLiteral("StartStop")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(RealProgram::waitFor(
        [&] {
            // Only changes with a Text are counted, since the first one tells of Running alone.
            // Three of them mean three different seconds shown.
            return std::count_if(heard.changes.begin(), heard.changes.end(),
                                 [](const QVariantMap& c) { return c.contains("Text"); }) >= 3;
        },
        10'000));
    ASSERT_EQ(call(QStringLiteral("StartStop")).type(), QDBusMessage::ReplyMessage);
    // back() is valid here, because the wait above has seen at least three changes.
    ASSERT_TRUE(RealProgram::waitFor(
        [&] { return heard.changes.back().value("Running") == QVariant(false); }, 5000));

    ASSERT_FALSE(heard.changes.empty());
    // The whole map is compared: starting changes Running and nothing else, so a Text sent along
    // with it would fail.
    EXPECT_EQ(heard.changes.front(), (QVariantMap{{"Running", true}}));
    int seconds = 0;
    for (const QVariantMap& c : heard.changes) {
        if (!c.contains("Text")) continue;
        // One change for each second shown (a tick late by a second would skip one), in order,
        // with the count it shows.
        const QString text = c.value("Text").toString();
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(text.startsWith(QStringLiteral("00:")));
        // "00:02" gives 2; the assertion above makes sure that the minutes are 00, so the seconds
        // alone give the order.
        const int shownSecond = text.mid(3).toInt();
        EXPECT_GT(shownSecond, seconds);
        // Starting from 0 and strictly rising, so the first text is at least "00:01" and no second
        // is told twice.
        seconds = shownSecond;
        const qlonglong ms = c.value("ElapsedMs").toLongLong();
        // The time must lie within the second shown, with 1 ms of slack below: for "00:02" from
        // 1999 up to 2999.
        EXPECT_GE(ms, seconds * 1000 - 1);
        EXPECT_LT(ms, seconds * 1000 + 1000);
    }
    const QString shown = property(QStringLiteral("Text")).toString();
    EXPECT_EQ(p.title(), shown + QStringLiteral(" - Tocalet"));
    EXPECT_GE(property(QStringLiteral("ElapsedMs")).toLongLong(), seconds * 1000 - 1);

    ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
    // Reset on a stopped count must send a change of its own, as no tick follows that could carry
    // the new text. Text and ElapsedMs come in the same map.
    ASSERT_TRUE(RealProgram::waitFor(
        [&] { return heard.changes.back().value("Text") == QVariant(QStringLiteral("00:00")); },
        5000));
    EXPECT_EQ(heard.changes.back().value("ElapsedMs"), QVariant(qlonglong(0)));
}

TEST(RemoteControl, AlarmFiredTellsTheSlotItsTextAndWhetherItRings) {
    REQUIRE_BUS();
    Listener heard;
    RealProgram p;
    // Chk decides only whether the alarm rings: slot 1 has Chk=0 and must still fire, with rings
    // false.
    startOnBus(p, "[Alarm0]\nMin=0\nSec=1\nChk=1\n[Alarm1]\nMin=0\nSec=2\nChk=0\n");
    ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(RealProgram::waitFor([&] { return heard.fired.size() >= 2; }, 10'000));
    ASSERT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    // Exactly two: the wait above would also accept an alarm that fired twice.
    ASSERT_EQ(heard.fired.size(), 2u);
    EXPECT_EQ(heard.fired[0].slot, 0);
    EXPECT_EQ(heard.fired[0].text, QStringLiteral("00:01"));
    EXPECT_TRUE(heard.fired[0].rings);
    EXPECT_EQ(heard.fired[1].slot, 1);
    EXPECT_EQ(heard.fired[1].text, QStringLiteral("00:02"));
    EXPECT_FALSE(heard.fired[1].rings);
    // The property keeps the slot that fired last; before the first firing it is -1.
    EXPECT_EQ(property(QStringLiteral("Alarm")), QVariant(1));
    std::vector<int> alarms;
    for (const QVariantMap& c : heard.changes)
        if (c.contains("Alarm")) alarms.push_back(c.value("Alarm").toInt());
    // Each firing is told once, and changes that do not concern the alarm do not repeat it.
    EXPECT_EQ(alarms, (std::vector<int>{0, 1}));
}

TEST(RemoteControl, TheTaskbarSeesTheBarRiseUrgentWhileItFlashesAndNothingAfterReset) {
    REQUIRE_BUS();
    Listener heard;
    RealProgram p;
    startOnBus(p, "[Alarm0]\nMin=0\nSec=2\nChk=0\n");  // the bar fills in 2 s, 4 ticks
    EXPECT_TRUE(heard.updates.empty()) << "an empty, calm strip says nothing";
    // All three keys are listed, because whole maps are compared with it: an update that left one
    // out would not match.
    const QVariantMap cleared{{"progress", 0.0}, {"progress-visible", false}, {"urgent", false}};
    auto urgent = [](const QVariantMap& u) { return u.value("urgent").toBool(); };
    // Waits for an update from the n-th on that passes the test; gives its index or -1.
    auto waitForUpdate = [&](size_t from, auto test) {
        // The index is passed in an optional because 0 is a valid hit and must not read as "not
        // yet". Updates are only ever appended, so an index once found stays good for the rest of
        // the test.
        const auto at = RealProgram::waitFor(
            [&]() -> std::optional<size_t> {
                for (size_t i = from; i < heard.updates.size(); ++i)
                    if (test(heard.updates[i])) return i;
                return std::nullopt;
            },
            20'000);
        return at ? static_cast<int>(*at) : -1;
    };

    ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
    // The first urgent update marks the firing; all before it belong to the rise of the bar.
    const int fired = waitForUpdate(0, urgent);
    ASSERT_GE(fired, 0);
    // Rising, and sent only on a change, until the firing at the bar's end.
    double last = 0;
    for (int i = 0; i <= fired; ++i) {
        SCOPED_TRACE(i);
        const double progress = heard.updates[i].value("progress").toDouble();
        EXPECT_TRUE(i == fired || !urgent(heard.updates[i]));
        EXPECT_TRUE(heard.updates[i].value("progress-visible").toBool());
        // Strictly greater, so an update that repeats the last progress fails, and so does a first
        // one at 0.
        EXPECT_GT(progress, last);
        last = progress;
    }
    EXPECT_EQ(last, 1.0);
    // The bar grows at each of its four ticks; the taskbar hears of it once a second, and once
    // when it first shows.
    EXPECT_LE(fired, 2);

    // A Reset while it flashes and counts: cleared, and the flash that goes on asks no more.
    ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
    // The search starts after the firing, so that no earlier update can be taken for the Reset's.
    const int reset = waitForUpdate(
        fired + 1, [](const QVariantMap& u) { return !u.value("progress-visible").toBool(); });
    ASSERT_GE(reset, 0);
    EXPECT_EQ(heard.updates[reset], cleared);
    // The count passes 00:02 again and fires again.
    const int again = waitForUpdate(reset + 1, urgent);
    ASSERT_GE(again, 0);
    // The first alarm's flash may still be going on here; a single urgent update from it would
    // fail.
    for (int i = reset + 1; i < again; ++i) EXPECT_FALSE(urgent(heard.updates[i])) << i;
    EXPECT_EQ(heard.updates[again].value("progress").toDouble(), 1.0);
    // The flash is ten inversions, one a tick; then the strip counts on, calm.
    const int calm = waitForUpdate(again + 1, [&](const QVariantMap& u) { return !urgent(u); });
    ASSERT_GE(calm, 0);
    // The end of the flash takes back only the urgency; the bar stays full.
    EXPECT_EQ(heard.updates[calm].value("progress").toDouble(), 1.0);
    EXPECT_TRUE(p.running());

    // Stopped first, so that no tick after the Reset fills the bar again.
    ASSERT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(RealProgram::waitFor([&] { return heard.updates.back() == cleared; }, 5000));
    for (const QString& e : heard.entries)
        EXPECT_EQ(e, QStringLiteral("application://org.tocalet.Tocalet.desktop"));
}

// A firing's notification says which mark, its bells and what is left; the run's next firing
// replaces it rather than stacking another, and a Reset withdraws it.
TEST(RemoteControl, EachFiringReplacesTheRunsNotificationOnlyWhenTheUserAskedForThem) {
    REQUIRE_BUS();
    NotificationServer server;
    ASSERT_TRUE(server.start()) << "another notification server holds the name";
    const struct {
        const char* name;
        const char* config;
        size_t shown;
    } cases[] = {
        {"asked for", "[Config]\nNotify=1\n", 2},
        {"turned off", "[Config]\nNotify=0\n", 0},
        {"never set", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.shown.clear();
        server.closed.clear();
        Listener heard;
        RealProgram p;
        startOnBus(p,
                   QByteArray("[Alarm0]\nMin=0\nSec=1\nChk=1\nBells=2\n[Alarm1]\nMin=0\nSec=2\n") +
                       c.config);
        ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(RealProgram::waitFor([&] { return heard.fired.size() >= 2; }, 10'000));
        RealProgram::waitFor([&] { return server.shown.size() >= c.shown; }, 5000);
        ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
        RealProgram::waitFor([&] { return server.closed.size() >= (c.shown ? 1u : 0u); }, 5000);
        // The program sends in order: once this reply is here, everything of the two firings
        // and the Reset has come, and waits at most in this process's queue.
        ASSERT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        ASSERT_EQ(server.shown.size(), c.shown);
        if (c.shown == 0) {
            EXPECT_TRUE(server.closed.empty());
            continue;
        }
        for (const auto& shown : server.shown) {
            EXPECT_EQ(shown.app, QStringLiteral("Tocalet"));
            EXPECT_EQ(shown.summary, QStringLiteral("Tocalet"));
        }
        EXPECT_EQ(server.shown[0].body, QStringLiteral("時間1 00:01・2鈴・残り 0:01"));
        EXPECT_EQ(server.shown[0].replaces, 0u);
        EXPECT_EQ(server.shown[1].body, QStringLiteral("時間2 00:02・残り 0:00"));
        EXPECT_EQ(server.shown[1].replaces, 1u);
        EXPECT_EQ(server.closed, std::vector<uint>{1u});
    }
}

// The same with a real notification server on the test's own display and bus: what it shows
// after two firings is one notification, and after the Reset none, closed by the program.
TEST(RemoteControl, ARealNotificationServerShowsOneNotificationARunAndNoneAfterReset) {
    REQUIRE_BUS();
    if (QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()) {
        if (qEnvironmentVariable("TOCALET_REQUIRE_X") == "1") FAIL() << "dunst is not installed";
        GTEST_SKIP() << "needs dunst";
    }
    QTemporaryDir home;
    // Nothing goes away by itself while the test looks: what goes, the program closed.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("dunst")));
    support::writeFile(home.filePath(QStringLiteral("dunst/dunstrc")),
                       "[urgency_low]\n    timeout = 0\n[urgency_normal]\n    timeout = 0\n");
    QProcess dunst;
    dunst.setProcessEnvironment(
        support::environmentWith({"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path()}));
    dunst.start(QStringLiteral("dunst"), {});
    ASSERT_TRUE(dunst.waitForStarted(5000));
    ASSERT_TRUE(RealProgram::waitFor(
        [] { return ownerPid(QStringLiteral("org.freedesktop.Notifications")) != 0; }, 10'000))
        << dunst.readAllStandardError().toStdString();
    // Shown and waiting to be shown: a second notification of the run would count here.
    const auto displayed = [] {
        int n = 0;
        for (const char* which : {"displayed", "waiting"})
            n += support::runChild(QStringLiteral("dunstctl"), {"count", which})
                     .output.trimmed()
                     .toInt();
        return QByteArray::number(n);
    };

    Listener heard;
    RealProgram p;
    startOnBus(p, "[Alarm0]\nMin=0\nSec=1\n[Alarm1]\nMin=0\nSec=2\n[Config]\nNotify=1\n");
    ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(RealProgram::waitFor([&] { return heard.fired.size() >= 2; }, 10'000));
    ASSERT_TRUE(RealProgram::waitFor([&] { return displayed() == "1"; }, 10'000))
        << displayed().toStdString();
    // Both firings came; a stacked second one would show by now as well.
    ASSERT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(RealProgram::waitFor([&] { return displayed() != "1"; }, 1000))
        << displayed().toStdString();
    ASSERT_EQ(call(QStringLiteral("Reset")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(RealProgram::waitFor([&] { return displayed() == "0"; }, 10'000))
        << displayed().toStdString();
    dunst.terminate();
    dunst.waitForFinished(5000);
}

TEST(RemoteControl, TheSecondCopyRunsUnderANameWithItsPid) {
    REQUIRE_BUS();
    RealProgram first;
    startOnBus(first);
    RealProgram second;
    // Not through startOnBus, which waits for the plain name: the first copy holds that one.
    ASSERT_TRUE(second.start());
    // With pid 4321, for example, the name is "org.tocalet.Tocalet.pid4321".
    const QString own = kService + QStringLiteral(".pid%1").arg(second.pid());
    ASSERT_TRUE(waitForName(own, second.pid()));
    EXPECT_EQ(ownerPid(kService), first.pid());

    ASSERT_EQ(call(QStringLiteral("StartStop"), own).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(countMovesFrom(second, QStringLiteral("00:00")));
    // The call went to the second copy's name, so the first must not have moved; the plain name
    // still reaches the first.
    EXPECT_EQ(countOf(first), QStringLiteral("00:00"));
    EXPECT_EQ(property(QStringLiteral("Running"), own), QVariant(true));
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(false));
}

// The command line as a script or a desktop action runs it.
support::ChildRun command(const RealProgram& p, const QStringList& args) {
    // p lends only the path of its executable. The command finds a running copy through the bus,
    // so p need not be started at all, as in the test of unknown options.
    support::ChildOptions options;
    options.env = support::environmentWith({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    return support::runChild(p.exePath(), args, options);
}

TEST(RemoteControl, TheCommandLineTellsTheRunningCopyAndEnds) {
    REQUIRE_BUS();
    RealProgram p;
    startOnBus(p);
    // The rows build on each other from a stopped count. --reset keeps Running true, since it sets
    // the count back without stopping it, so the last --start-stop stops.
    const struct {
        const char* option;
        bool running;
    } steps[] = {{"--start-stop", true}, {"--start", true}, {"--stop", false},
                 {"--start-stop", true}, {"--reset", true}, {"--start-stop", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.option);
        const support::ChildRun run = command(p, {QString::fromLatin1(s.option)});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(property(QStringLiteral("Running")), QVariant(s.running));
        EXPECT_EQ(p.windows().size(), 1) << "no window of its own";
    }
    EXPECT_EQ(ownerPid(kService), p.pid());
    // Searches the whole display and not just p's windows, so the strip of a second copy would
    // turn up in the list too.
    const QStringList strips = RealProgram::run(QStringLiteral("xdotool"),
                                                {"search", "--onlyvisible", "--name", "Tocalet$"})
                                   .split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(strips, QStringList{p.window()}) << "the commands started no second copy";

    const support::ChildRun options = command(p, {QStringLiteral("--options")});
    // The command has ended while the dialog is still open: it passes the request on and does not
    // wait for the user.
    EXPECT_EQ(options.exitCode, 0);
    const auto dialog = RealProgram::waitFor([&] { return p.findWindow("^オプション$"); }, 5000);
    ASSERT_TRUE(dialog.has_value());
    RealProgram::pressKeys(*dialog, {QStringLiteral("Escape")});
    EXPECT_TRUE(RealProgram::waitFor([&] { return p.windows().size() == 1; }, 5000));
}

TEST(RemoteControl, ShowAudienceAndTheAudienceOptionOpenTheDisplayOnce) {
    REQUIRE_BUS();
    RealProgram p;
    startOnBus(p);
    // Nothing opens the display by itself, so the window found below comes from the call.
    ASSERT_FALSE(p.audienceWindow());
    ASSERT_EQ(call(QStringLiteral("ShowAudience")).type(), QDBusMessage::ReplyMessage);
    const auto shown = RealProgram::waitFor([&] { return p.audienceWindow(); }, 5000);
    ASSERT_TRUE(shown);
    // Open already, it stays the one display.
    ASSERT_EQ(call(QStringLiteral("ShowAudience")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(command(p, {QStringLiteral("--audience")}).exitCode, 0);
    EXPECT_EQ(p.windows().size(), 2);
    // The same window as before, not one that was closed and opened anew.
    EXPECT_EQ(p.audienceWindow(), shown);

    // Closed, the option opens it again, and the strip counts on throughout.
    ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
    RealProgram::closeWindow(*shown);
    ASSERT_TRUE(RealProgram::waitFor([&] { return !p.audienceWindow(); }, 5000));
    // Closing the display must not stop the count or end the program.
    EXPECT_TRUE(countMovesFrom(p, countOf(p)));
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(true));
    EXPECT_EQ(command(p, {QStringLiteral("--audience")}).exitCode, 0);
    EXPECT_TRUE(RealProgram::waitFor([&] { return p.audienceWindow(); }, 5000));
    EXPECT_EQ(ownerPid(kService), p.pid()) << "the option started no second copy";
}

QDBusMessage setMessage(const QString& text) {
    QDBusPendingReply<> reply = proxyFor(kService)->SetMessage(text);
    reply.waitForFinished();
    return reply.reply();
}

bool messageBecomes(const QString& text) {
    return RealProgram::waitFor(
        [&] { return property(QStringLiteral("Message")) == QVariant(text); }, 5000);
}

TEST(RemoteControl, AMessageReachesTheRunningCopyCleanedFromTheCommandLineAndTheBus) {
    REQUIRE_BUS();
    Listener heard;
    RealProgram p;
    const QByteArray settings("[Alarm0]\r\nMin=1\r\nSec=0\r\nChk=1\r\n");
    startOnBus(p, settings);
    EXPECT_EQ(property(QStringLiteral("Message")), QVariant(QString()));
    const struct {
        const char* name;
        QString sent;
        QString shown;
    } cases[] = {
        {"Japanese", QStringLiteral("あと5分"), QStringLiteral("あと5分")},
        {"line breaks", QStringLiteral("まとめて\r\nください\n"),
         QStringLiteral("まとめて\nください")},
        {"control characters", QStringLiteral("a\tb\x1b[31mc\x07"), QStringLiteral("a b [31mc")},
        {"a planted section", QStringLiteral("x\n[Window]\nLeft=1"),
         QStringLiteral("x\n[Window]\nLeft=1")},
        {"ten thousand characters", QString(10000, QChar(0x3042)), QString(500, QChar(0x3042))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool byCommand : {true, false}) {
            SCOPED_TRACE(byCommand ? "--message" : "SetMessage");
            ASSERT_EQ(call(QStringLiteral("ClearMessage")).type(), QDBusMessage::ReplyMessage);
            ASSERT_TRUE(messageBecomes(QString()));
            heard.changes.clear();
            if (byCommand) {
                const support::ChildRun run = command(p, {QStringLiteral("--message"), c.sent});
                EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            } else {
                EXPECT_EQ(setMessage(c.sent).type(), QDBusMessage::ReplyMessage);
            }
            EXPECT_TRUE(messageBecomes(c.shown))
                << property(QStringLiteral("Message")).toString().left(40).toStdString();
            EXPECT_TRUE(RealProgram::waitFor(
                [&] {
                    return !heard.changes.empty() &&
                           heard.changes.back().value("Message") == QVariant(c.shown);
                },
                5000));
        }
    }
    // Cleared by the option, by the call, or by an empty message.
    const support::ChildRun cleared = command(p, {QStringLiteral("--clear-message")});
    EXPECT_EQ(cleared.exitCode, 0) << cleared.errors.toStdString();
    EXPECT_TRUE(messageBecomes(QString()));
    ASSERT_EQ(setMessage(QStringLiteral("また")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(setMessage(QStringLiteral(" \n\t")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(messageBecomes(QString()));

    // What comes from outside is not remembered: the file keeps its bytes.
    EXPECT_EQ(p.readSettings(), settings);
    EXPECT_EQ(p.windows().size(), 1) << "no window of its own";
    EXPECT_EQ(ownerPid(kService), p.pid()) << "no second copy started";
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } wrong[] = {
        {"no text", {"--message"}, "message"},
        {"two texts", {"--message", "a", "--message", "b"}, "one option at a time"},
        {"another option too", {"--message", "a", "--clear-message"}, "one option at a time"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.name);
        const support::ChildRun refused = command(p, w.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.errors.contains(w.says)) << refused.errors.toStdString();
    }
    EXPECT_EQ(property(QStringLiteral("Message")), QVariant(QString()));
}

TEST(RemoteControl, WithNoCopyRunningTheMessageOptionStartsTheProgramShowingIt) {
    REQUIRE_BUS();
    ASSERT_EQ(ownerPid(kService), 0) << "a copy is still running";
    RealProgram p;
    ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\" --message 'あと5分'")));
    ASSERT_TRUE(p.waitForMainWindow());
    ASSERT_TRUE(waitForName(kService, p.pid()));
    EXPECT_TRUE(messageBecomes(QStringLiteral("あと5分")));
    EXPECT_EQ(p.readSettings(), std::nullopt) << "nothing was saved for a message";
    p.stop();
    ASSERT_TRUE(RealProgram::waitFor([&] { return ownerPid(kService) == 0; }, 5000));
}

// Two stored presets whose remaining time the title shows at once: 5 s and 7 s to go.
const QByteArray kStoredPresets =
    "[Presets]\nCount=2\n"
    "[Preset1]\nName=短い発表\nSec0=5\nRemaining=1\n"
    "[Preset2]\nName=A&B ]=\nSec0=7\nRemaining=1\n";

QDBusMessage loadPreset(const QString& name) {
    QDBusPendingReply<> reply = proxyFor(kService)->LoadPreset(name);
    reply.waitForFinished();
    return reply.reply();
}

bool titleBecomes(const RealProgram& p, const QString& title) {
    return RealProgram::waitFor([&] { return p.title() == title; }, 5000);
}

TEST(RemoteControl, APresetLoadsIntoTheRunningCopyFromTheCommandLineAndTheBus) {
    REQUIRE_BUS();
    RealProgram p;
    startOnBus(p, kStoredPresets);
    ASSERT_EQ(p.title(), QStringLiteral("00:00 - Tocalet"));

    const support::ChildRun run = command(p, {QStringLiteral("--preset"), "短い発表"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(titleBecomes(p, QStringLiteral("00:05 - Tocalet"))) << p.title().toStdString();
    EXPECT_TRUE(p.readSettings()->contains("[Alarm0]\r\nMin=0\r\nSec=5\r\nChk=0\r\n"));

    EXPECT_EQ(loadPreset(QStringLiteral("A&B ]=")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(titleBecomes(p, QStringLiteral("00:07 - Tocalet"))) << p.title().toStdString();
    EXPECT_EQ(p.windows().size(), 1) << "no window of its own";

    // A name that no preset has, asked for in every way: nothing changes in the running copy.
    const QByteArray before = p.readSettings().value_or(QByteArray());
    const QString tenThousand(10000, QLatin1Char('x'));
    for (const QString& name : {QStringLiteral("会議"), QStringLiteral("短い発表\n"), QString(),
                                QStringLiteral("a]b=c"), tenThousand}) {
        SCOPED_TRACE(name.left(20).toStdString());
        const support::ChildRun refused = command(p, {QStringLiteral("--preset"), name});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.errors.contains("\nTocalet: no preset named '") ||
                    refused.errors.startsWith("Tocalet: no preset named '"))
            << refused.errors.toStdString();
        EXPECT_TRUE(refused.errors.contains("the presets are: 短い発表, A&B ]=."))
            << refused.errors.toStdString();
        EXPECT_LT(refused.errors.size(), 300) << "the name is cut short";

        const QDBusMessage reply = loadPreset(name);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.tocalet.Tocalet1.Error.NoSuchPreset"));
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("no preset named '")))
            << reply.errorMessage().toStdString();
    }
    EXPECT_EQ(p.readSettings(), before);
    EXPECT_EQ(p.title(), QStringLiteral("00:07 - Tocalet"));
    EXPECT_EQ(ownerPid(kService), p.pid()) << "no second copy started";
    EXPECT_EQ(p.windows().size(), 1);

    // The option takes one name, and no other option beside it.
    const struct {
        const char* name;
        QStringList args;
        const char* says;
    } wrong[] = {
        {"no name", {"--preset"}, "preset"},
        {"two names", {"--preset", "a", "--preset", "b"}, "one option at a time"},
        {"another option too", {"--preset", "短い発表", "--start"}, "one option at a time"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.name);
        const support::ChildRun refused = command(p, w.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.errors.contains(w.says)) << refused.errors.toStdString();
    }
    EXPECT_EQ(p.readSettings(), before);
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(false));
}

TEST(RemoteControl, WithNoCopyRunningAPresetIsLoadedBeforeTheStripShows) {
    REQUIRE_BUS();
    ASSERT_EQ(ownerPid(kService), 0) << "a copy is still running";
    {
        // Unknown: status 2 and the message, no window, and no settings file made.
        RealProgram p;
        const support::ChildRun refused = command(p, {QStringLiteral("--preset"), "会議"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.errors.contains(
            "Tocalet: no preset named '会議'; the presets are: 学会発表, 試験."))
            << refused.errors.toStdString();
        EXPECT_FALSE(p.readSettings().has_value());
    }
    RealProgram p;
    p.writeSettings(kStoredPresets);
    ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\" --preset 短い発表")));
    ASSERT_TRUE(p.waitForMainWindow());
    // The first title the strip shows is the preset's.
    EXPECT_EQ(p.title(), QStringLiteral("00:05 - Tocalet"));
    ASSERT_TRUE(waitForName(kService, p.pid()));
    EXPECT_TRUE(p.readSettings()->contains("[Config]\r\nSound=chimes.wav\r\nRemaining=1\r\n"));
    EXPECT_TRUE(countStays(p)) << "loading starts no count";
}

// The actions of the desktop entry, as "group: Exec".
QStringList desktopActions() {
    QStringList actions;
    // An unreadable file gives an empty list, which the comparison in the test below then reports.
    const auto text = support::readFile(QStringLiteral(TOCALET_DESKTOP_ENTRY));
    QString group;
    for (const QString& line : QString::fromUtf8(text.value_or(QByteArray())).split('\n')) {
        // "[Desktop Action reset]" gives "Desktop Action reset"; the group holds for all lines up
        // to the next header.
        if (line.startsWith('[')) group = line.mid(1, line.indexOf(']') - 1);
        // The main entry has an Exec line too, but its group lacks this prefix. The prefix is 15
        // characters long and "Exec=" 5, hence the two cuts below: "reset: Tocalet --reset".
        if (group.startsWith(QStringLiteral("Desktop Action ")) && line.startsWith("Exec="))
            actions << group.mid(15) + ": " + line.mid(5);
    }
    return actions;
}

TEST(RemoteControl, TheDesktopEntrysActionsStartStopResetAndShowTheAudienceDisplay) {
    REQUIRE_BUS();
    const QStringList actions = desktopActions();
    ASSERT_EQ(actions,
              (QStringList{"start-stop: Tocalet --start-stop", "reset: Tocalet --reset",
                           "audience: Tocalet --audience", "preset-talk: Tocalet --preset 学会発表",
                           "preset-exam: Tocalet --preset 試験"}));
    RealProgram p;
    startOnBus(p);
    auto runAction = [&](int n) {
        const QStringList words = actions[n].section(": ", 1).split(' ');
        ASSERT_EQ(words.first(), QStringLiteral("Tocalet"));
        EXPECT_EQ(command(p, words.mid(1)).exitCode, 0);
    };
    runAction(0);
    EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00")));
    runAction(0);
    EXPECT_EQ(property(QStringLiteral("Running")), QVariant(false));
    runAction(1);
    EXPECT_TRUE(RealProgram::waitFor([&] { return countOf(p) == "00:00"; }, 5000));
    runAction(2);
    EXPECT_TRUE(RealProgram::waitFor([&] { return p.audienceWindow(); }, 5000));
    // The ready-made presets, written where the options' OK writes.
    runAction(3);
    EXPECT_TRUE(p.readSettings().value_or(QByteArray()).contains("[Alarm2]\r\nMin=20\r\n"));
    runAction(4);
    EXPECT_TRUE(p.readSettings().value_or(QByteArray()).contains("[Alarm1]\r\nMin=90\r\n"));
    EXPECT_TRUE(p.readSettings().value_or(QByteArray()).contains("LongCount=1\r\n"));
}

TEST(RemoteControl, UnknownOptionsSayWhatIsWrongAndHelpListsTheOptions) {
    REQUIRE_DISPLAY();
    RealProgram p;
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        // Qt words this one, in the language of its catalogue when that is installed.
        {"unknown option", {"--strat"}, 2, "'strat'"},
        {"stray argument", {"start"}, 2, "unexpected argument 'start'"},
        {"two at once", {"--start", "--reset"}, 2, "one option at a time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const support::ChildRun run = command(p, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("--help")) << run.errors.toStdString();
    }
    const support::ChildRun help = command(p, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--start-stop", "--start ", "--stop", "--reset", "--options", "--audience", "--preset"})
        EXPECT_TRUE(help.output.contains(option)) << option << "\n" << help.output.toStdString();
}

TEST(RemoteControl, WithNoCopyRunningTheCommandStartsTheProgramAndActs) {
    REQUIRE_BUS();
    const struct {
        const char* option;
        bool counts;
        bool options;
    } cases[] = {
        {"--start-stop", true, false}, {"--start", true, false},   {"--stop", false, false},
        {"--reset", false, false},     {"--options", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // With a copy still on the bus, the command would only pass its option on and end, and the
        // case would test something else.
        ASSERT_EQ(ownerPid(kService), 0) << "a copy is still running";
        RealProgram p;
        ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\" ") + c.option));
        ASSERT_TRUE(RealProgram::waitFor([&] { return p.findWindow("Tocalet$"); }, 15'000));
        ASSERT_TRUE(p.waitForMainWindow());
        ASSERT_TRUE(waitForName(kService, p.pid()));
        if (c.counts)
            EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00"))) << p.title().toStdString();
        else
            EXPECT_TRUE(countStays(p));
        // Where no dialog is expected, one look is enough: the check of the count above has
        // already given it time to show.
        const auto dialog = RealProgram::waitFor([&] { return p.findWindow("^オプション$"); },
                                                 c.options ? 5000 : 0);
        EXPECT_EQ(dialog.has_value(), c.options);
        if (dialog) RealProgram::pressKeys(*dialog, {QStringLiteral("Escape")});
        p.stop();
        // The name must be free again before the next round, whose first check needs it.
        ASSERT_TRUE(RealProgram::waitFor([&] { return ownerPid(kService) == 0; }, 5000));
    }
}

TEST(RemoteControl, WithoutASessionBusTheProgramRunsAndSaysOnceThatRemoteControlIsOff) {
    REQUIRE_DISPLAY();
    RealProgram p;
    // No socket exists at this path, so the connection fails however the test command's own bus is
    // doing.
    const QString none = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + p.scratch() +
                         QStringLiteral("/none");
    // The command finds no copy to tell, so it starts one, which counts.
    ASSERT_TRUE(
        p.launch(QStringLiteral("run_program \"$PROGRAM\" --start 2>\"$SCRATCH/errors\""), {none}));
    ASSERT_TRUE(p.waitForMainWindow());
    EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00"))) << p.title().toStdString();
    RealProgram::closeWindow(p.window());
    EXPECT_EQ(p.waitForExit(5000), 0);
    const QString errors =
        QString::fromUtf8(support::readFile(p.scratch() + "/errors").value_or(QByteArray()));
    // Exactly one: a message for each failed attempt, by the option and by the service, would be
    // too many.
    EXPECT_EQ(errors.count(QStringLiteral("remote control is off")), 1) << errors.toStdString();
    EXPECT_TRUE(p.readSettings().has_value()) << "the close saved as always";
}

// The program's visible strips on the display, whichever copy shows them.
QStringList visibleStrips() {
    return RealProgram::run(QStringLiteral("xdotool"),
                            {"search", "--onlyvisible", "--name", "Tocalet$"})
        .split('\n', Qt::SkipEmptyParts);
}

// A command line run with a limit well beyond its own 5 s, so that one that waits for ever, or
// that starts a copy, shows as not ended.
support::ChildRun boundedCommand(const RealProgram& p, const QStringList& args,
                                 const QStringList& env = {}) {
    support::ChildOptions options;
    options.env =
        support::environmentWith(QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} + env);
    options.timeoutMs = 20'000;
    return support::runChild(p.exePath(), args, options);
}

TEST(RemoteControl, OnABusThatNeverAnswersTheWindowComesSignalsEndItAndCommandsGiveUp) {
    REQUIRE_DISPLAY();
    RealProgram p;
    support::DeafSocket deaf(p.scratch() + QStringLiteral("/deaf"));
    ASSERT_TRUE(deaf.listening());
    const QString address = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + deaf.address();
    ASSERT_TRUE(
        p.launch(QStringLiteral("run_program \"$PROGRAM\" 2>\"$SCRATCH/errors\""), {address}));
    ASSERT_TRUE(p.waitForMainWindow()) << "no window while the bus holds the program";
    p.click(kStartX, kStartY);
    EXPECT_TRUE(countMovesFrom(p, QStringLiteral("00:00"))) << p.title().toStdString();

    // The command finds no strip it can tell, and starts none.
    const support::ChildRun run = boundedCommand(p, {QStringLiteral("--start-stop")}, {address});
    ASSERT_TRUE(run.ended) << "the command waited on the bus past its limit";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("the session bus does not answer")) << run.errors.toStdString();
    EXPECT_EQ(visibleStrips(), QStringList{p.window()});

    // The first signal ends it, with the session-end save.
    ::kill(static_cast<pid_t>(p.pid()), SIGTERM);
    EXPECT_EQ(p.waitForExit(30'000), 0) << "the program did not end at the first SIGTERM";
    const QString errors =
        QString::fromUtf8(support::readFile(p.scratch() + "/errors").value_or(QByteArray()));
    EXPECT_EQ(errors.count(QStringLiteral("does not answer")), 1) << errors.toStdString();
    EXPECT_TRUE(
        errors.contains(QStringLiteral("remote control and the screen reader bridge are off")))
        << errors.toStdString();
    EXPECT_TRUE(p.readSettings().value_or(QByteArray()).contains("[Window]"));
}

// A program that holds the name and never answers, answers with an error or with junk: no
// command reaches a live strip, and none starts a copy that no later command could reach.
TEST(RemoteControl, ACommandToAHungOrForeignOwnerOfTheNameSaysSoAndStartsNoCopy) {
    REQUIRE_BUS();
    const struct {
        const char* mode;
        const char* says;
    } cases[] = {
        {"silent", "org.tocalet.Tocalet does not answer"},
        {"error", "answers with an error: not here"},
        {"junk", "answers, but not as Tocalet does"},
    };
    RealProgram p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess owner;
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QStringLiteral(TOCALET_BUS_NAME_OWNER),
                    {QString::fromLatin1(c.mode), kService});
        ASSERT_TRUE(owner.waitForReadyRead(20'000)) << "the owner did not take the name";
        ASSERT_EQ(owner.readLine().trimmed(), "ready");
        ASSERT_EQ(ownerPid(kService), owner.processId());

        for (const char* option : {"--start-stop", "--audience"}) {
            SCOPED_TRACE(option);
            const support::ChildRun run = boundedCommand(p, {QString::fromLatin1(option)});
            ASSERT_TRUE(run.ended) << "the command waited past its limit";
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
            EXPECT_TRUE(visibleStrips().isEmpty()) << "a copy was started";
        }
        owner.kill();
        owner.waitForFinished(5000);
        ASSERT_TRUE(RealProgram::waitFor([&] { return ownerPid(kService) == 0; }, 5000));
    }
}

TEST(RemoteControl, WhenTheFirstCopyEndsTheSecondTakesTheNameAndAnswersCommands) {
    REQUIRE_BUS();
    RealProgram first;
    startOnBus(first);
    RealProgram second;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(waitForName(kService + QStringLiteral(".pid%1").arg(second.pid()), second.pid()));
    // Killed, as a crash ends it: it gives nothing up by itself.
    ::kill(static_cast<pid_t>(first.pid()), SIGKILL);
    ASSERT_TRUE(first.waitForExit(10'000).has_value());
    ASSERT_TRUE(waitForName(kService, second.pid())) << "the second copy did not take the name";

    for (int i = 0; i < 2; ++i) {
        const support::ChildRun run = boundedCommand(second, {QStringLiteral("--start-stop")});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    const support::ChildRun start = boundedCommand(second, {QStringLiteral("--start")});
    EXPECT_EQ(start.exitCode, 0) << start.errors.toStdString();
    EXPECT_TRUE(countMovesFrom(second, QStringLiteral("00:00"))) << second.title().toStdString();
    EXPECT_EQ(visibleStrips(), QStringList{second.window()}) << "a third copy was started";
}

// A notification server that takes the name and never answers: the strip goes on counting and
// telling its alarms, since nothing waits for the server.
TEST(RemoteControl, AHungNotificationServerHoldsUpNothing) {
    REQUIRE_BUS();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(TOCALET_BUS_NAME_OWNER),
                 {QStringLiteral("silent"), QStringLiteral("org.freedesktop.Notifications")});
    ASSERT_TRUE(server.waitForReadyRead(20'000)) << "the server did not take the name";
    Listener heard;
    RealProgram p;
    startOnBus(p, "[Config]\nNotify=1\n[Alarm0]\nMin=0\nSec=1\n[Alarm1]\nMin=0\nSec=2\n");
    ASSERT_EQ(call(QStringLiteral("Start")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(RealProgram::waitFor([&] { return heard.fired.size() >= 2; }, 10'000));
    EXPECT_TRUE(RealProgram::waitFor([&] { return countOf(p) >= QStringLiteral("00:04"); }, 10'000))
        << p.title().toStdString();
    EXPECT_EQ(call(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
    server.kill();
    server.waitForFinished(5000);
}

}  // namespace

#include "test_RemoteControl.moc"
