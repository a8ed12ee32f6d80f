#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

#include "support/RealProgram.h"
#include "support/RequireBus.h"

// One strip per settings file: a second start brings the strip forward, as a desktop's menu does
// through the bus (the desktop entry is D-Bus activatable), and copies with settings files of
// their own run beside it. The real program on this process's own display and session bus.

namespace {

const QString kService = QStringLiteral("org.tocalet.Tocalet");
const QString kPath = QStringLiteral("/org/tocalet/Tocalet");

qint64 ownerPid(const QString& name, QDBusConnection bus = QDBusConnection::sessionBus()) {
    const QDBusReply<uint> pid = bus.interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

QString ownName(const RealProgram& p) { return kService + QStringLiteral(".pid%1").arg(p.pid()); }

// The window that has the focus, as the window manager tells it.
QString activeWindow() {
    return RealProgram::run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed();
}

// Whether the window manager makes the window the active one, and the top of its stack.
bool becomesActiveOnTop(const QString& id) {
    return RealProgram::waitFor(
        [&] {
            const QString stacking = RealProgram::run(
                QStringLiteral("xprop"), {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
            const QString top = stacking.section(QLatin1Char(' '), -1).trimmed();
            return activeWindow() == id && top.toULongLong(nullptr, 16) == id.toULongLong();
        },
        10'000);
}

// Gives the focus to another window, as a click on it would.
bool focus(const QString& id) {
    RealProgram::run(QStringLiteral("xdotool"), {"windowactivate", id});
    return becomesActiveOnTop(id);
}

// The visible strips on the display, whichever copy shows them, in a fixed order.
QStringList visibleStrips() {
    QStringList strips = RealProgram::run(QStringLiteral("xdotool"),
                                          {"search", "--onlyvisible", "--name", "Tocalet$"})
                             .split('\n', Qt::SkipEmptyParts);
    strips.sort();
    return strips;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// The program at path started as a launcher starts it, run to its end; a start that opens a
// strip shows as not ended within the limit.
support::ChildRun runToEnd(const QString& path, const QStringList& args = {}) {
    support::ChildOptions options;
    options.env = support::environmentWith({QStringLiteral("QT_QPA_PLATFORM=xcb")});
    options.timeoutMs = 20'000;
    return support::runChild(path, args, options);
}

// A started program's bus names are claimed once its window is up: the first copy's is the
// well-known one, a later one's its own.
void startOnBus(RealProgram& p, bool first) {
    ASSERT_TRUE(p.start());
    const QString name = first ? kService : ownName(p);
    ASSERT_TRUE(RealProgram::waitFor([&] { return ownerPid(name) == p.pid(); }, 10'000))
        << "the program did not claim " << name.toStdString();
}

// A program that this test started some other way than through RealProgram; ended with it.
struct StartedElsewhere {
    qint64 pid = 0;
    ~StartedElsewhere() {
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
};

// The program's visible strip, once there is one.
std::optional<QString> stripOf(qint64 pid) {
    const QStringList ids =
        RealProgram::run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                                     QString::number(pid), "--name", "Tocalet$"})
            .split('\n', Qt::SkipEmptyParts);
    if (ids.isEmpty()) return std::nullopt;
    return ids.first();
}

support::ChildRun gdbusCall(const QString& method, const QStringList& args) {
    return support::runChild(
        QStringLiteral("gdbus"),
        QStringList{"call", "--session", "--dest", kService, "--object-path", kPath, "--method",
                    QStringLiteral("org.freedesktop.Application.") + method} +
            args);
}

QVariant stripProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.tocalet.Tocalet1"), name});
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

// A value of the desktop entry's main group.
QString entryValue(const QString& key) {
    const auto text = support::readFile(QStringLiteral(TOCALET_DESKTOP_ENTRY));
    for (const QString& line : QString::fromUtf8(text.value_or(QByteArray())).split('\n')) {
        if (line.startsWith(QStringLiteral("[Desktop Action"))) break;
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
    }
    return {};
}

TEST(OneStrip, APlainStartBringsTheStripOfItsSettingsFileForwardAndACopyElsewhereRunsBeside) {
    REQUIRE_BUS();
    RealProgram first;
    startOnBus(first, true);
    // Counting, so that a strip opened anew over it would show.
    ASSERT_EQ(gdbusCall(QStringLiteral("ActivateAction"), {"start-stop", "[]", "{}"}).exitCode, 0);
    // Another folder, another settings file: a strip of its own, which takes the focus.
    RealProgram beside;
    startOnBus(beside, false);
    ASSERT_TRUE(becomesActiveOnTop(beside.window()));
    const QStringList both = sorted({first.window(), beside.window()});
    ASSERT_EQ(visibleStrips(), both);

    const struct {
        const char* name;
        RealProgram& started;
    } starts[] = {
        {"the first again", first},
        {"the one beside again", beside},
        {"the first once more", first},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        const support::ChildRun run = runToEnd(s.started.exePath());
        ASSERT_TRUE(run.ended) << "the start opened a strip of its own";
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("Tocalet:")) << run.errors.toStdString();
        EXPECT_TRUE(becomesActiveOnTop(s.started.window())) << activeWindow().toStdString();
        EXPECT_EQ(visibleStrips(), both);
    }
    EXPECT_EQ(stripProperty(QStringLiteral("Running")), QVariant(true)) << "the count went on";
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return first.title().section(QStringLiteral(" - "), 0, 0) != "00:00"; }, 5000))
        << "the strip counts on";

    // On purpose, a second strip of the same settings file.
    EXPECT_TRUE(
        runToEnd(first.exePath(), {QStringLiteral("--help")}).output.contains("--new-strip"));
    QProcess another;
    another.setProcessEnvironment(
        support::environmentWith({QStringLiteral("QT_QPA_PLATFORM=xcb")}));
    another.setProcessChannelMode(QProcess::ForwardedChannels);
    another.start(first.exePath(), {QStringLiteral("--new-strip")});
    ASSERT_TRUE(another.waitForStarted(5000));
    StartedElsewhere ended{another.processId()};
    const auto third = RealProgram::waitFor([&] { return stripOf(another.processId()); }, 15'000);
    ASSERT_TRUE(third.has_value()) << "--new-strip opened no strip";
    EXPECT_EQ(visibleStrips(), sorted({first.window(), beside.window(), *third}));
    EXPECT_TRUE(RealProgram::waitFor(
        [&] { return ownerPid(kService + QStringLiteral(".pid%1").arg(another.processId())); },
        10'000));
    EXPECT_EQ(ownerPid(kService), first.pid()) << "the commands still go to the first";
    another.terminate();
    EXPECT_TRUE(another.waitForFinished(10'000));
}

TEST(OneStrip, TheDesktopsApplicationCallsRaiseTheStripAndRunTheEntrysActions) {
    REQUIRE_BUS();
    RealProgram p;
    startOnBus(p, true);
    RealProgram beside;
    startOnBus(beside, false);
    ASSERT_TRUE(becomesActiveOnTop(beside.window()));

    const struct {
        const char* method;
        QStringList args;
    } raises[] = {
        {"Activate", {"{}"}},
        {"Activate", {"{'desktop-startup-id': <'x_TIME0'>}"}},
        {"Open", {"['file:///nothing']", "{}"}},
    };
    for (const auto& r : raises) {
        SCOPED_TRACE(r.method);
        ASSERT_TRUE(focus(beside.window()));
        const support::ChildRun run = gdbusCall(QString::fromLatin1(r.method), r.args);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(becomesActiveOnTop(p.window()));
    }

    const struct {
        const char* action;
        std::function<bool()> done;
    } actions[] = {
        {"start-stop", [] { return stripProperty(QStringLiteral("Running")) == QVariant(true); }},
        {"reset", [] { return stripProperty(QStringLiteral("Running")) == QVariant(true); }},
        {"audience", [&] { return p.audienceWindow().has_value(); }},
        {"preset-talk",
         [&] { return p.readSettings().value_or("").contains("[Alarm2]\r\nMin=20\r\n"); }},
        {"preset-exam",
         [&] { return p.readSettings().value_or("").contains("[Alarm1]\r\nMin=90\r\n"); }},
    };
    QStringList names;
    for (const auto& a : actions) {
        SCOPED_TRACE(a.action);
        names << QString::fromLatin1(a.action);
        const support::ChildRun run =
            gdbusCall(QStringLiteral("ActivateAction"), {a.action, "[]", "{}"});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(RealProgram::waitFor(a.done, 5000));
    }
    EXPECT_EQ(names.join(';') + ';', entryValue(QStringLiteral("Actions")))
        << "each action of the entry is answered";
    // Stopped, the reset action sets the count back to 0 there.
    ASSERT_EQ(gdbusCall(QStringLiteral("ActivateAction"), {"start-stop", "[]", "{}"}).exitCode, 0);
    ASSERT_EQ(stripProperty(QStringLiteral("Running")), QVariant(false));
    ASSERT_EQ(gdbusCall(QStringLiteral("ActivateAction"), {"reset", "[]", "{}"}).exitCode, 0);
    EXPECT_EQ(stripProperty(QStringLiteral("ElapsedMs")), QVariant(qlonglong(0)));

    const support::ChildRun unknown =
        gdbusCall(QStringLiteral("ActivateAction"), {"countdown", "[]", "{}"});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.errors.contains("org.freedesktop.DBus.Error.InvalidArgs"))
        << unknown.errors.toStdString();
    EXPECT_EQ(visibleStrips(), sorted({p.window(), beside.window(), *p.audienceWindow()}));
}

// The entry and the bus service file where a desktop finds them, on a bus of the test's own
// that looks for services there; the program they start is a copy in a folder of its own, which
// is on PATH as an installed one would be.
TEST(OneStrip, TheDesktopEntryStartsOneStripThroughTheBusAndItsActionsReachIt) {
    REQUIRE_DISPLAY();
    const support::ChildRun valid = support::runChild(QStringLiteral("desktop-file-validate"),
                                                      {QStringLiteral(TOCALET_DESKTOP_ENTRY)});
    EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
    EXPECT_TRUE(valid.output.isEmpty()) << valid.output.toStdString();
    EXPECT_EQ(entryValue(QStringLiteral("DBusActivatable")), QStringLiteral("true"));

    RealProgram p;
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("dbus-1/services")));
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
    const QString entry = data.filePath(QStringLiteral("applications/org.tocalet.Tocalet.desktop"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOCALET_DESKTOP_ENTRY), entry));
    const auto service = support::readFile(QStringLiteral(TOCALET_BUS_SERVICE_TEMPLATE));
    ASSERT_TRUE(service.has_value());
    ASSERT_TRUE(service->contains("Exec=@TOCALET_PROGRAM@\n"));
    support::writeFile(data.filePath(QStringLiteral("dbus-1/services/org.tocalet.Tocalet.service")),
                       QByteArray(*service).replace("@TOCALET_PROGRAM@", p.exePath().toUtf8()));

    const QProcessEnvironment env = support::environmentWith(
        {"XDG_DATA_DIRS=" + data.path(), QStringLiteral("QT_QPA_PLATFORM=xcb"),
         "PATH=" + p.folder() + ":" + qEnvironmentVariable("PATH")});
    support::PrivateBus desktopBus;
    ASSERT_TRUE(desktopBus.start(env));
    const QDBusConnection bus =
        QDBusConnection::connectToBus(desktopBus.address(), QStringLiteral("desktop"));
    ASSERT_TRUE(bus.isConnected());
    support::ChildOptions onDesktopBus;
    onDesktopBus.env =
        support::environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + desktopBus.address()}, env);
    onDesktopBus.timeoutMs = 60'000;
    // The launchers' output goes to a file, as a desktop's goes to its log: the program that gio
    // launch starts outlives it, and a pipe would be closed on it.
    const QString log = data.filePath(QStringLiteral("launch.log"));
    auto run = [&](const QString& tool, const QStringList& args) {
        const support::ChildRun r = support::runChild(
            QStringLiteral("sh"), QStringList{"-c", "\"$@\" >\"$0\" 2>&1", log, tool} + args,
            onDesktopBus);
        EXPECT_EQ(r.exitCode, 0) << tool.toStdString() << ": "
                                 << support::readFile(log).value_or("").toStdString();
    };

    // A desktop's menu activates the entry through the bus, which starts the program.
    run(QStringLiteral("gapplication"), {QStringLiteral("launch"), kService});
    StartedElsewhere started{ownerPid(kService, bus)};
    ASSERT_NE(started.pid, 0) << "the bus started no program";
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(started.pid)), p.exePath());
    const auto strip = RealProgram::waitFor([&] { return stripOf(started.pid); }, 15'000);
    ASSERT_TRUE(strip.has_value());
    ASSERT_TRUE(RealProgram::waitForFrame(*strip));

    // Activated again, or started from its Exec line as gio launch does with an entry it reads
    // as a plain key file, while another window has the focus: the same strip comes forward.
    RealProgram beside;
    ASSERT_TRUE(beside.start());
    const struct {
        const char* tool;
        QStringList args;
    } launches[] = {
        {"gapplication", {QStringLiteral("launch"), kService}},
        {"gio", {QStringLiteral("launch"), entry}},
    };
    for (const auto& l : launches) {
        SCOPED_TRACE(l.tool);
        ASSERT_TRUE(focus(beside.window()));
        run(QString::fromLatin1(l.tool), l.args);
        EXPECT_TRUE(becomesActiveOnTop(*strip));
        EXPECT_EQ(ownerPid(kService, bus), started.pid);
        EXPECT_EQ(visibleStrips(), sorted({*strip, beside.window()}));
    }

    // The entry's actions, as the desktop runs them on a D-Bus activatable entry.
    const QString title = RealProgram::title(*strip);
    run(QStringLiteral("gapplication"), {QStringLiteral("action"), kService, "start-stop"});
    EXPECT_TRUE(RealProgram::waitFor([&] { return RealProgram::title(*strip) != title; }, 5000))
        << "the count did not start";
    run(QStringLiteral("gapplication"), {QStringLiteral("action"), kService, "audience"});
    EXPECT_TRUE(RealProgram::waitFor([&] { return visibleStrips().size() == 3; }, 5000))
        << "no audience display";
}

}  // namespace
