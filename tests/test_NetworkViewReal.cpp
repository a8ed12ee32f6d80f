#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>

#include "support/RealProgram.h"
#include "support/RequireBus.h"
#include "support/SampleSettings.h"
#include "support/StageClient.h"

// The built program's network view, turned on as a user does, and seen from outside: the
// kernel's table of listening sockets, requests on the loopback addresses, and the settings
// file's bytes.
namespace {

const QString kService = QStringLiteral("org.tocalet.Tocalet");
const QString kPath = QStringLiteral("/org/tocalet/Tocalet");
const QString kInterface = QStringLiteral("org.tocalet.Tocalet1");
// ButtonStart's middle, and a spot on the bar, in client coordinates of the design layout.
constexpr int kStartX = 76, kStartY = 12;
constexpr int kBarX = 100, kBarY = 34;

// The TCP ports a process listens on, by the sockets it holds and the kernel's tables.
QSet<quint16> listeningPorts(qint64 pid) {
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd :
         fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:[")))
            inodes << target.section('[', 1).section(']', 0, 0).toLatin1();
    }
    QSet<quint16> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() < 10 || fields[3] != "0A" || !inodes.contains(fields[9])) continue;
            ports << quint16(fields[1].mid(fields[1].lastIndexOf(':') + 1).toUInt(nullptr, 16));
        }
    }
    return ports;
}

bool answersOn(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    return stage::request(port, "GET", "/api/v1/state", {}, {}, address).status == 200;
}

bool refusesConnections(quint16 port, const QHostAddress& address) {
    QTcpSocket s;
    s.connectToHost(address, port);
    support::waitFor(
        [&] {
            return s.state() == QAbstractSocket::ConnectedState ||
                   s.state() == QAbstractSocket::UnconnectedState;
        },
        10000, 10);
    return s.state() == QAbstractSocket::UnconnectedState &&
           s.error() == QAbstractSocket::ConnectionRefusedError;
}

bool comesOn(quint16 port) {
    return RealProgram::waitFor([&] { return answersOn(port); }, 20000);
}

bool goesOff(quint16 port) {
    return RealProgram::waitFor(
        [&] { return refusesConnections(port, QHostAddress(QHostAddress::LocalHost)); }, 20000);
}

QByteArray networkSection(quint16 port, const QByteArray& more = {}) {
    return "[Network]\r\nPort=" + QByteArray::number(port) + "\r\n" + more + "\r\n";
}

QString countOf(const RealProgram& p) { return p.title().section(QStringLiteral(" - "), 0, 0); }

bool counts(const RealProgram& p) {
    const QString before = countOf(p);
    return RealProgram::waitFor([&] { return countOf(p) != before; }, 10000);
}

// Opens the strip's menu and picks 拡張 > ネットワーク表示, the submenu's last item.
bool pickMenuItem(RealProgram& p) {
    p.click(kBarX, kBarY, 3);
    if (!RealProgram::waitFor([&] { return p.popupMenu(); }, 5000)) return false;
    RealProgram::run(QStringLiteral("xdotool"), {"key", "--delay", "80", "e", "Up", "Return"});
    return RealProgram::waitFor([&] { return !p.popupMenu(); }, 5000);
}

QDBusMessage setNetworkView(bool on) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                    QStringLiteral("SetNetworkView"));
    m << on;
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
}

QVariant networkViewProperty() {
    QDBusMessage m = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m << kInterface << QStringLiteral("NetworkView");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

TEST(RealNetworkView, OffTheProgramListensOnNothingAndWritesTheFileAsBefore) {
    REQUIRE_DISPLAY();
    const quint16 port = stage::freePort();
    // A file as the program wrote it before it had a network view, and one with a port set by
    // hand but the view never turned on.
    const QByteArray files[] = {
        QByteArray(sample::sampleFile.data(), sample::sampleFile.size()),
        QByteArray(sample::sampleFile.data(), sample::sampleFile.size()) + networkSection(port)};
    for (const QByteArray& before : files) {
        SCOPED_TRACE(before.contains("Network") ? "with a port" : "as before");
        RealProgram p;
        p.writeSettings(before);
        ASSERT_TRUE(p.start());
        p.click(kStartX, kStartY);
        EXPECT_TRUE(counts(p));
        EXPECT_TRUE(listeningPorts(p.pid()).isEmpty())
            << "listens on " << listeningPorts(p.pid()).values().value(0);
        EXPECT_TRUE(refusesConnections(port, QHostAddress(QHostAddress::LocalHost)));
        EXPECT_TRUE(refusesConnections(port, QHostAddress(QHostAddress::LocalHostIPv6)));
        EXPECT_TRUE(p.closeByWindowManager(10000));
        EXPECT_EQ(p.readSettings(), before);
    }
}

TEST(RealNetworkView, TheMenuItemTurnsItOnAndOffAndItIsRemembered) {
    REQUIRE_DISPLAY();
    const quint16 port = stage::freePort();
    RealProgram p;
    p.writeSettings(networkSection(port));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(pickMenuItem(p));
    ASSERT_TRUE(comesOn(port));
    EXPECT_EQ(listeningPorts(p.pid()), QSet<quint16>{port});
    EXPECT_TRUE(answersOn(port, QHostAddress(QHostAddress::LocalHostIPv6)));
    EXPECT_TRUE(p.readSettings()->contains("Enabled=1\r\n"));
    // It comes on again at the next start.
    ASSERT_TRUE(p.closeByWindowManager(10000));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(comesOn(port));
    ASSERT_TRUE(pickMenuItem(p));
    EXPECT_TRUE(goesOff(port));
    EXPECT_TRUE(p.readSettings()->contains("Enabled=0\r\n"));
    p.click(kStartX, kStartY);
    EXPECT_TRUE(counts(p));
}

TEST(RealNetworkView, TheCommandLineAtStartAndToARunningStripAndTheBus) {
    REQUIRE_BUS();
    const quint16 port = stage::freePort();
    {
        SCOPED_TRACE("at start");
        RealProgram p;
        p.writeSettings(networkSection(port));
        ASSERT_TRUE(p.launch(QStringLiteral("run_program \"$PROGRAM\" --network-view")));
        ASSERT_TRUE(p.waitForMainWindow());
        EXPECT_TRUE(comesOn(port));
        ASSERT_TRUE(p.closeByWindowManager(10000));
    }
    RealProgram p;
    p.writeSettings(networkSection(port));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(RealProgram::waitFor([&] { return networkViewProperty().isValid(); }, 10000));
    EXPECT_EQ(networkViewProperty(), QVariant(false));
    EXPECT_TRUE(refusesConnections(port, QHostAddress(QHostAddress::LocalHost)));
    {
        SCOPED_TRACE("to the running strip");
        support::ChildOptions options;
        options.env = support::environmentWith({QStringLiteral("QT_QPA_PLATFORM=xcb")});
        const support::ChildRun run =
            support::runChild(p.exePath(), {QStringLiteral("--network-view")}, options);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(comesOn(port));
        EXPECT_EQ(p.windows().size(), 1) << "no second copy";
        EXPECT_EQ(networkViewProperty(), QVariant(true));
    }
    {
        SCOPED_TRACE("the bus");
        EXPECT_EQ(setNetworkView(false).type(), QDBusMessage::ReplyMessage);
        EXPECT_TRUE(goesOff(port));
        EXPECT_EQ(networkViewProperty(), QVariant(false));
        EXPECT_EQ(setNetworkView(true).type(), QDBusMessage::ReplyMessage);
        EXPECT_TRUE(comesOn(port));
        EXPECT_EQ(networkViewProperty(), QVariant(true));
    }
}

TEST(RealNetworkView, AControlToolDrivesTheStripAndAViewerSeesEachSecond) {
    REQUIRE_DISPLAY();
    const quint16 port = stage::freePort();
    RealProgram p;
    p.writeSettings(networkSection(port, "Enabled=1\r\n"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(comesOn(port));
    const QByteArray settings = *p.readSettings();
    const QByteArray from = settings.mid(settings.indexOf("Token=") + 6);
    const QByteArray token = from.left(from.indexOf('\r'));
    ASSERT_EQ(token.size(), 22) << settings.data();

    stage::Viewer viewer;
    ASSERT_TRUE(viewer.open(QUrl(QStringLiteral("ws://[::1]:%1/api/v1/events").arg(port))));
    EXPECT_EQ(viewer.waitForTexts(1).value(QStringLiteral("running")), false);
    EXPECT_EQ(stage::request(port, "POST", "/api/v1/start-stop").status, 401);
    EXPECT_EQ(stage::request(port, "POST", "/api/v1/start-stop?token=" + token).status, 200);
    EXPECT_TRUE(counts(p));
    // Three more seconds of the count, each as a text of its own.
    QStringList seen;
    ASSERT_TRUE(RealProgram::waitFor(
        [&] {
            for (const QString& t : std::as_const(viewer.texts)) {
                const QString text = QJsonDocument::fromJson(t.toUtf8())
                                         .object()
                                         .value(QStringLiteral("text"))
                                         .toString();
                if (!seen.contains(text)) seen << text;
            }
            return seen.size() >= 4;
        },
        20000))
        << seen.join(' ').toStdString();
    EXPECT_EQ(countOf(p).isEmpty(), false);
    EXPECT_EQ(
        stage::request(port, "POST", "/api/v1/stop", stage::bearer(QString::fromLatin1(token)))
            .status,
        200);
    EXPECT_EQ(
        stage::request(port, "POST", "/api/v1/message?token=" + token, {}, R"({"text":"残り5分"})")
            .status,
        200);
    EXPECT_TRUE(RealProgram::waitFor(
        [&] {
            return viewer.waitForTexts(viewer.texts.size()).value(QStringLiteral("message")) ==
                   QStringLiteral("残り5分");
        },
        10000));
}

TEST(RealNetworkView, APortInUseShowsTheMessageAndTheStripGoesOnCounting) {
    REQUIRE_DISPLAY();
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::Any, 0));
    const quint16 port = occupier.serverPort();
    RealProgram p;
    p.writeSettings(networkSection(port, "Enabled=1\r\n"));
    ASSERT_TRUE(p.start());
    const auto box = RealProgram::waitFor([&] { return p.errorBox(); }, 20000);
    ASSERT_TRUE(box.has_value()) << "no message";
    EXPECT_TRUE(RealProgram::title(*box).endsWith(QStringLiteral("Tocalet")))
        << RealProgram::title(*box).toStdString();
    RealProgram::answer(*box);
    EXPECT_TRUE(RealProgram::waitFor([&] { return !p.errorBox(); }, 10000));
    p.click(kStartX, kStartY);
    EXPECT_TRUE(counts(p));
    EXPECT_TRUE(counts(p));
    EXPECT_TRUE(listeningPorts(p.pid()).isEmpty());
}

}  // namespace
