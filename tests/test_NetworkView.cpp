#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrlQuery>
#include <algorithm>
#include <vector>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTickTimer.h"
#include "fakes/StripFixture.h"
#include "support/SettingsFiles.h"
#include "support/StageClient.h"
#include "ui/NetworkView.h"
#include "ui/StripModel.h"

// The network view in this process, with a model whose ticks the test delivers, reached over
// real sockets on the loopback addresses: what a browser or a show-control tool is answered.
namespace {

using stage::request;

class NetworkViewTest : public ::testing::Test, public support::ProgramFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        port = stage::freePort();
        ASSERT_NE(port, 0);
    }

    ui::TServices services() {
        ui::TServices s;
        s.clock = &clock;
        s.timer = &timer;
        s.exePath = exePath().toStdString();
        s.sound = &sound;
        return s;
    }

    // The model and the view on a settings file of these lines and the test's port.
    void create(const QByteArray& network = {}) {
        writeSettings("[Network]\r\nPort=" + QByteArray::number(port) + "\r\n" + network);
        model = std::make_unique<ui::StripModel>(services(), state);
        model->loadAlarms();
        view = std::make_unique<ui::NetworkView>(*model);
    }

    // Turns the view on and waits until it answers.
    bool turnOn() {
        view->setOn(true);
        return support::waitFor([&] { return request(port, "GET", "/api/v1/state").status == 200; },
                                15000, 25);
    }

    void tick() {
        clock.advanceMs(500);
        timer.fire();
    }

    quint16 port = 0;
    FakeClock clock;
    FakeTickTimer timer;
    FakeSoundPlayer sound;
    ui::TProgramState state;
    std::unique_ptr<ui::StripModel> model;
    std::unique_ptr<ui::NetworkView> view;
};

TEST_F(NetworkViewTest, TheStateAsJsonOnBothLoopbackAddresses) {
    create();
    ASSERT_TRUE(turnOn());
    model->startStop();
    for (int i = 0; i < 6; ++i) tick();
    model->setMessage(QStringLiteral("あと\t5分"), true);
    for (const QHostAddress& a :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        SCOPED_TRACE(a.toString().toStdString());
        const std::optional<stage::Reply> got = support::waitFor(
            [&]() -> std::optional<stage::Reply> {
                stage::Reply r = request(port, "GET", "/api/v1/state", {}, {}, a);
                if (r.json().value(QStringLiteral("message")).toString().isEmpty())
                    return std::nullopt;
                return r;
            },
            15000, 25);
        ASSERT_TRUE(got.has_value());
        const stage::Reply& r = *got;
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        const QJsonObject s = r.json();
        EXPECT_EQ(s.value(QStringLiteral("running")), true);
        EXPECT_EQ(s.value(QStringLiteral("elapsedMs")).toInteger(), 3000);
        EXPECT_EQ(s.value(QStringLiteral("text")), QStringLiteral("00:03"));
        EXPECT_EQ(s.value(QStringLiteral("kind")), QStringLiteral("count"));
        EXPECT_EQ(s.value(QStringLiteral("kindText")), QStringLiteral("経過"));
        EXPECT_EQ(s.value(QStringLiteral("alarm")), -1);
        EXPECT_EQ(s.value(QStringLiteral("message")), QStringLiteral("あと 5分"));
        EXPECT_EQ(s.value(QStringLiteral("messageBlinks")), true);
        EXPECT_EQ(s.value(QStringLiteral("flashing")), false);
        for (const char* colour : {"colour", "background", "textColour", "digitsBackground"})
            EXPECT_TRUE(QColor::isValidColorName(s.value(QLatin1String(colour)).toString()))
                << colour;
        EXPECT_GT(s.value(QStringLiteral("sentAt")).toInteger(), 1'700'000'000'000);
        // The file's alarms: the default set, whose first mark is still ahead.
        const QJsonObject next = s.value(QStringLiteral("next")).toObject();
        if (!next.isEmpty()) {
            EXPECT_EQ(next.value(QStringLiteral("text")).toString(),
                      model->alarmText(next.value(QStringLiteral("slot")).toInt()));
            EXPECT_GT(s.value(QStringLiteral("endInMs")).toInteger(), 0);
        }
    }
}

TEST_F(NetworkViewTest, TheNextMarkAndTheEndAsTheAudienceDisplayTellsThem) {
    create();
    writeSettings("[Network]\r\nPort=" + QByteArray::number(port) +
                  "\r\n[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=1\r\n[Alarm1]\r\nMin=0\r\nSec=5\r\n"
                  "Chk=1\r\n[Bells1]\r\nCount=2\r\n");
    model->loadAlarms();
    ASSERT_TRUE(turnOn());
    model->startStop();
    for (int i = 0; i < 6; ++i) tick();
    const std::optional<QJsonObject> got = support::waitFor(
        [&]() -> std::optional<QJsonObject> {
            const QJsonObject o = request(port, "GET", "/api/v1/state").json();
            if (o.value(QStringLiteral("elapsedMs")).toInteger() != 3000) return std::nullopt;
            return o;
        },
        15000, 25);
    ASSERT_TRUE(got.has_value());
    const QJsonObject& s = *got;
    const QJsonObject next = s.value(QStringLiteral("next")).toObject();
    EXPECT_EQ(next.value(QStringLiteral("slot")), 1);
    EXPECT_EQ(next.value(QStringLiteral("text")), model->alarmText(1));
    EXPECT_EQ(next.value(QStringLiteral("bells")), model->alarms().Bells[1]);
    EXPECT_EQ(s.value(QStringLiteral("endInMs")).toInteger(), 2000);
    EXPECT_EQ(s.value(QStringLiteral("alarm")), 0);
}

TEST_F(NetworkViewTest, ControlCallsActOnTheStripWithTheToken) {
    create();
    ASSERT_TRUE(turnOn());
    const auto token = stage::bearer(view->token());
    EXPECT_EQ(request(port, "POST", "/api/v1/start", token).status, 200);
    EXPECT_TRUE(model->running());
    EXPECT_EQ(request(port, "POST", "/api/v1/start", token).status, 200);
    EXPECT_TRUE(model->running()) << "start on a running strip changes nothing";
    EXPECT_EQ(request(port, "POST", "/api/v1/stop", token).body, "{\"ok\":true}");
    EXPECT_FALSE(model->running());
    EXPECT_EQ(request(port, "POST", "/api/v1/start-stop", token).status, 200);
    EXPECT_TRUE(model->running());
    tick();
    tick();
    EXPECT_EQ(request(port, "POST", "/api/v1/reset", token).status, 200);
    EXPECT_EQ(model->elapsedMs(), 0);
    // The same on the other loopback address, whose Host is an IPv6 literal.
    const QHostAddress v6(QHostAddress::LocalHostIPv6);
    EXPECT_EQ(request(port, "POST", "/api/v1/start-stop", token, {}, v6).status, 200);
    EXPECT_FALSE(model->running());
    EXPECT_EQ(request(port, "POST", "/api/v1/start-stop", token, {}, v6).status, 200);
    EXPECT_TRUE(model->running());
    EXPECT_EQ(request(port, "GET", "/api/v1/presets", {}, {}, v6).status, 200);
    // The query form, for tools that cannot set a header.
    EXPECT_EQ(request(port, "POST", "/api/v1/start-stop?token=" + view->token().toUtf8()).status,
              200);
    EXPECT_FALSE(model->running());

    EXPECT_EQ(request(port, "POST", "/api/v1/message", token,
                      R"({"text":"  終わりです\u0007 ","blink":true})")
                  .status,
              200);
    EXPECT_EQ(model->message(), QStringLiteral("終わりです"));
    EXPECT_TRUE(model->messageBlinks());
    EXPECT_EQ(request(port, "POST", "/api/v1/message", token, R"({"text":""})").status, 200);
    EXPECT_EQ(model->message(), QString());
    for (const char* bad : {"", "[]", "{\"text\":5}", "{\"text\":\"a\",\"blink\":1}", "{"}) {
        SCOPED_TRACE(bad);
        const stage::Reply r = request(port, "POST", "/api/v1/message", token, bad);
        EXPECT_EQ(r.status, 400);
        EXPECT_TRUE(r.json().contains(QStringLiteral("error")));
    }

    const stage::Reply presets = request(port, "GET", "/api/v1/presets");
    ASSERT_EQ(presets.status, 200);
    const QJsonArray names = presets.json().value(QStringLiteral("presets")).toArray();
    ASSERT_TRUE(names.contains(QStringLiteral("試験")));
    EXPECT_EQ(request(port, "POST", "/api/v1/preset", token, R"({"name":"試験"})").status, 200);
    for (const settings::TPreset& p : model->presets()) {
        if (p.Name != "試験") continue;
        for (int slot = 0; slot < core::kSlots; ++slot) {
            EXPECT_EQ(model->alarms().Alarms[slot].Min, p.Alarms[slot].Min);
            EXPECT_EQ(model->alarms().Alarms[slot].Chk, p.Alarms[slot].Chk);
        }
    }
    const stage::Reply missing =
        request(port, "POST", "/api/v1/preset", token, R"({"name":"ない"})");
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(
        missing.json().value(QStringLiteral("error")).toString().contains(QStringLiteral("ない")));
}

TEST_F(NetworkViewTest, RefusalsWithTheirStatus) {
    create();
    ASSERT_TRUE(turnOn());
    const QByteArray token = view->token().toUtf8();
    const QByteArray host = stage::hostOf(QHostAddress(QHostAddress::LocalHost), port);
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int status;
    };
    const Case cases[] = {
        {"no token", "POST", "/api/v1/start", {}, 401},
        {"wrong token", "POST", "/api/v1/start", {{"Authorization", "Bearer x" + token}}, 401},
        {"wrong token in the query", "POST", "/api/v1/start?token=" + token.left(10), {}, 401},
        {"token in another scheme",
         "POST",
         "/api/v1/start",
         {{"Authorization", "Basic " + token}},
         401},
        {"forged host",
         "GET",
         "/api/v1/state",
         {{"Host", "evil.example:" + QByteArray::number(port)}},
         421},
        {"forged host on a control call",
         "POST",
         "/api/v1/start?token=" + token,
         {{"Host", "rebind.example"}},
         421},
        {"cross-origin control call",
         "POST",
         "/api/v1/start?token=" + token,
         {{"Origin", "http://evil.example"}},
         403},
        {"control call from another port",
         "POST",
         "/api/v1/start?token=" + token,
         {{"Origin", "http://127.0.0.1:1"}},
         403},
        {"GET on a POST route", "GET", "/api/v1/start?token=" + token, {}, 405},
        {"HEAD on a POST route", "HEAD", "/api/v1/reset?token=" + token, {}, 405},
        {"POST on the state", "POST", "/api/v1/state?token=" + token, {}, 405},
        {"dot dot", "GET", "/web/../web/stage.css", {}, 404},
        {"encoded dot dot", "GET", "/web/%2e%2e/web/stage.css", {}, 404},
        {"backslash", "GET", "/web/..\\web\\stage.css", {}, 404},
        {"absolute form", "GET", "http://" + host + "/web/stage.css", {}, 404},
        {"a file not listed", "GET", "/web/secret.txt", {}, 404},
        {"a resource outside the folder", "GET", "/web/../icons/tocalet-16.png", {}, 404},
        {"an unknown call", "POST", "/api/v1/launch?token=" + token, {}, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const stage::Reply r = request(port, c.method, c.target, c.headers);
        EXPECT_EQ(r.status, c.status);
        if (c.method != "HEAD") {
            EXPECT_TRUE(r.json().contains(QStringLiteral("error"))) << r.body.data();
        }
        if (c.status == 405) {
            EXPECT_FALSE(r.header("Allow").isEmpty());
        }
    }
    EXPECT_EQ(request(port, "GET", "/api/v1/start").header("Allow"), "POST");
    EXPECT_FALSE(model->running()) << "no refused call may change the strip";
    // The same origin is this server's own: the control page's calls.
    EXPECT_EQ(request(port, "POST", "/api/v1/start?token=" + token, {{"Origin", "http://" + host}})
                  .status,
              200);
}

TEST_F(NetworkViewTest, ARenewedTokenRefusesTheOldOneAtOnceAndIsSaved) {
    create();
    ASSERT_TRUE(turnOn());
    const QString old = view->token();
    EXPECT_EQ(old.size(), 22);
    EXPECT_TRUE(readSettings()->contains("Token=" + old.toUtf8()));
    QSignalSpy changed(view.get(), &ui::NetworkView::changed);
    view->renewToken();
    const QString renewed = view->token();
    EXPECT_NE(renewed, old);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(readSettings()->contains("Token=" + renewed.toUtf8()));
    EXPECT_EQ(request(port, "POST", "/api/v1/start", stage::bearer(old)).status, 401);
    EXPECT_EQ(request(port, "POST", "/api/v1/start", stage::bearer(renewed)).status, 200);
    // A view made again reads the token kept.
    view.reset();
    view = std::make_unique<ui::NetworkView>(*model);
    EXPECT_EQ(view->token(), renewed);
}

TEST_F(NetworkViewTest, TheAddressesForTheDialog) {
    create();
    ASSERT_TRUE(turnOn());
    const QList<QUrl> control = view->controlUrls();
    const QList<QUrl> viewing = view->viewUrls();
    ASSERT_FALSE(control.isEmpty());
    ASSERT_EQ(control.size(), viewing.size());
    bool loopbackSeen = false;
    for (qsizetype i = 0; i < control.size(); ++i) {
        SCOPED_TRACE(control[i].toString().toStdString());
        EXPECT_EQ(control[i].port(), port);
        EXPECT_EQ(control[i].path(), QStringLiteral("/control"));
        EXPECT_EQ(control[i].fragment(), QStringLiteral("token=") + view->token());
        EXPECT_TRUE(control[i].query().isEmpty()) << "the token never goes to the server's log";
        EXPECT_EQ(viewing[i].path(), QStringLiteral("/"));
        EXPECT_FALSE(viewing[i].toString().contains(view->token()));
        const bool loopback = QHostAddress(control[i].host()).isLoopback();
        EXPECT_FALSE(loopbackSeen && !loopback) << "loopback addresses come last";
        loopbackSeen = loopbackSeen || loopback;
    }
    EXPECT_TRUE(loopbackSeen);
    // The page each names is served.
    const QUrl& own = control.last();
    EXPECT_EQ(request(port, "GET", own.path().toUtf8(), {}, {}, QHostAddress(own.host())).status,
              200);
}

TEST_F(NetworkViewTest, ThePagesAndTheirFiles) {
    create();
    ASSERT_TRUE(turnOn());
    struct Case {
        const char* target;
        const char* type;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/control", "text/html; charset=utf-8"},
        {"/web/stage.css", "text/css; charset=utf-8"},
        {"/web/stage.js", "text/javascript; charset=utf-8"},
        {"/web/control.js", "text/javascript; charset=utf-8"},
        {"/web/speaker.html", "text/html; charset=utf-8"},
    };
    for (const auto special : {QHostAddress::LocalHost, QHostAddress::LocalHostIPv6}) {
        const QHostAddress a(special);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target + (" on " + a.toString().toStdString()));
            const stage::Reply r = request(port, "GET", c.target, {}, {}, a);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.header("Content-Type"), c.type);
            QFile file(QStringLiteral(":/web/") + (QByteArray(c.target) == "/"
                                                       ? QStringLiteral("speaker.html")
                                                   : QByteArray(c.target) == "/control"
                                                       ? QStringLiteral("control.html")
                                                       : QString::fromLatin1(c.target).mid(5)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(r.body, file.readAll());
            const stage::Reply head = request(port, "HEAD", c.target, {}, {}, a);
            EXPECT_EQ(head.status, 200);
            EXPECT_EQ(head.header("Content-Length"), QByteArray::number(r.body.size()));
        }
    }
}

TEST_F(NetworkViewTest, ViewingClosedNeedsTheTokenToo) {
    create("OpenViewing=0\r\n");
    view->setOn(true);
    const QByteArray token = view->token().toUtf8();
    ASSERT_TRUE(support::waitFor(
        [&] { return request(port, "GET", "/api/v1/state?token=" + token).status == 200; }, 15000,
        25));
    for (const char* target : {"/", "/api/v1/state", "/api/v1/presets"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(request(port, "GET", target).status, 401);
        EXPECT_EQ(request(port, "GET", target, stage::bearer(view->token())).status, 200);
    }
    // The control page and its files hold nothing of the strip's.
    EXPECT_EQ(request(port, "GET", "/control").status, 200);
    EXPECT_EQ(request(port, "GET", "/web/stage.js").status, 200);
    const QString events = QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port);
    stage::Viewer refused;
    EXPECT_FALSE(refused.open(QUrl(events)));
    stage::Viewer allowed;
    ASSERT_TRUE(allowed.open(QUrl(events + QStringLiteral("?token=") + view->token())));
    EXPECT_FALSE(allowed.waitForTexts(1).isEmpty());
    // The speaker view's address carries what it needs.
    for (const QUrl& url : view->viewUrls())
        EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("token")), view->token());
}

TEST_F(NetworkViewTest, EventsSendTheStateOnConnectAndAtEachChange) {
    create();
    ASSERT_TRUE(turnOn());
    const QUrl events(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port));
    stage::Viewer viewer;
    ASSERT_TRUE(viewer.open(events));
    const QJsonObject first = viewer.waitForTexts(1);
    EXPECT_EQ(first.value(QStringLiteral("text")), QStringLiteral("00:00"));
    model->startStop();
    // Each second of the count is one text, made after its tick's changes: never the bar's
    // half-second steps on their own.
    for (int second = 1; second <= 3; ++second) {
        tick();
        tick();
        const QJsonObject s = viewer.waitForTexts(viewer.texts.size() + 1);
        EXPECT_EQ(s.value(QStringLiteral("text")), QStringLiteral("00:0%1").arg(second));
        EXPECT_EQ(s.value(QStringLiteral("running")), true);
    }
    const qsizetype before = viewer.texts.size();
    // A viewer's own frames are never acted on.
    viewer.socket().sendTextMessage(QStringLiteral("{\"start-stop\":true}"));
    model->reset();
    const QJsonObject reset = viewer.waitForTexts(before + 1);
    EXPECT_EQ(reset.value(QStringLiteral("elapsedMs")).toInteger(), 0);
    QTest::qWait(200);
    EXPECT_TRUE(model->running());
    EXPECT_FALSE(viewer.closed);

    // A frame larger than any a viewer need send closes that viewer alone.
    stage::Viewer rude;
    ASSERT_TRUE(rude.open(events));
    rude.socket().sendBinaryMessage(QByteArray(64 * 1024, 'x'));
    EXPECT_TRUE(support::waitFor([&] { return rude.closed; }, 15000, 10));
    const qsizetype now = viewer.texts.size();
    tick();
    tick();
    EXPECT_FALSE(viewer.waitForTexts(now + 1).isEmpty());
    EXPECT_FALSE(viewer.closed);
}

TEST_F(NetworkViewTest, ACrossOriginOrMisdirectedHandshakeIsRefused) {
    create();
    ASSERT_TRUE(turnOn());
    const QString events = QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port);
    stage::Viewer foreign(QStringLiteral("http://evil.example"));
    EXPECT_FALSE(foreign.open(QUrl(events)));
    EXPECT_TRUE(foreign.texts.isEmpty());
    stage::Viewer own(QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_TRUE(own.open(QUrl(events)));
    // The refusal as a raw handshake sees it.
    const QByteArray handshake =
        "GET /api/v1/events HTTP/1.1\r\nHost: %HOST%\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    const QByteArray host = stage::hostOf(QHostAddress(QHostAddress::LocalHost), port);
    QByteArray bytes = handshake;
    EXPECT_EQ(stage::sendRaw(QHostAddress::LocalHost, port,
                             bytes.replace("%HOST%", host) + "Origin: http://evil.example\r\n\r\n")
                  .status,
              403);
    bytes = handshake;
    EXPECT_EQ(stage::sendRaw(QHostAddress::LocalHost, port,
                             bytes.replace("%HOST%", "rebind.example") + "\r\n")
                  .status,
              421);
    bytes = handshake;
    EXPECT_EQ(stage::sendRaw(QHostAddress::LocalHost, port,
                             bytes.replace("%HOST%", host).replace("/api/v1/events", "/") + "\r\n")
                  .status,
              404);
}

TEST_F(NetworkViewTest, RequestsBeyondTheLimitsAreRefusedAndClosed) {
    create();
    ASSERT_TRUE(turnOn());
    const QByteArray host = stage::hostOf(QHostAddress(QHostAddress::LocalHost), port);
    const stage::Reply bigHead = stage::sendRaw(
        QHostAddress::LocalHost, port,
        "GET / HTTP/1.1\r\nHost: " + host + "\r\nX-A: " + QByteArray(9000, 'a') + "\r\n\r\n");
    EXPECT_EQ(bigHead.status, 431);
    EXPECT_TRUE(bigHead.closed);
    const stage::Reply bigBody =
        request(port, "POST", "/api/v1/message", stage::bearer(view->token()),
                "{\"text\":\"" + QByteArray(17 * 1024, 'a') + "\"}");
    EXPECT_EQ(bigBody.status, 413);
    EXPECT_TRUE(bigBody.closed);
    EXPECT_EQ(stage::sendRaw(QHostAddress::LocalHost, port,
                             "POST /api/v1/reset HTTP/1.1\r\nHost: " + host +
                                 "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                  .status,
              400);
    EXPECT_EQ(stage::sendRaw(QHostAddress::LocalHost, port, "GET /\r\n\r\n").status, 400);
    EXPECT_EQ(request(port, "GET", "/").status, 200) << "the server goes on after them";
    // HTTP/1.0 without keep-alive, and a client that asks, get the connection closed.
    EXPECT_TRUE(stage::sendRaw(QHostAddress::LocalHost, port,
                               "GET / HTTP/1.0\r\nHost: " + host + "\r\n\r\n")
                    .closed);
    EXPECT_TRUE(request(port, "GET", "/", {{"Connection", "Close"}}).closed);
    EXPECT_FALSE(request(port, "GET", "/").closed);
}

TEST_F(NetworkViewTest, AtMost256ConnectionsFromOneAddressAndViewersThatLeaveAreCountedOut) {
    create();
    ASSERT_TRUE(turnOn());
    const QUrl events(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port));
    // Viewers that come and go leave nothing counted behind them.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<stage::Viewer>> viewers;
        for (int i = 0; i < 200; ++i) {
            viewers.push_back(std::make_unique<stage::Viewer>());
            ASSERT_TRUE(viewers.back()->open(events)) << round << " " << i;
        }
        for (auto& v : viewers) v->socket().close();
        ASSERT_TRUE(support::waitFor(
            [&] {
                return std::all_of(viewers.begin(), viewers.end(),
                                   [](const auto& v) { return v->closed; });
            },
            15000, 10));
    }
    // Nor do handshakes the WebSocket server refuses (a version it does not speak).
    for (int i = 0; i < 260; ++i) {
        const stage::Reply r = stage::sendRaw(
            QHostAddress::LocalHost, port,
            "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 8\r\n\r\n",
            2000);
        EXPECT_NE(r.status, 101);
    }
    stage::Viewer after;
    EXPECT_TRUE(support::waitFor([&] { return after.open(events); }, 15000, 100));
    after.socket().close();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    const auto connectOne = [&] {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, port);
        return held.back().get();
    };
    for (int i = 0; i < 256; ++i) connectOne();
    ASSERT_TRUE(support::waitFor(
        [&] {
            return std::all_of(held.begin(), held.end(), [](const auto& s) {
                return s->state() == QAbstractSocket::ConnectedState;
            });
        },
        15000, 10));
    // The server has taken all of them in once a request on the last is answered.
    held.back()->write("GET /web/stage.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(support::waitFor([&] { return held.back()->bytesAvailable() > 0; }, 15000, 10));
    QTcpSocket* beyond = connectOne();
    EXPECT_TRUE(support::waitFor(
        [&] { return beyond->state() == QAbstractSocket::UnconnectedState; }, 15000, 10))
        << "the 257th is closed";
    // On the other loopback address, another address, there is room.
    EXPECT_EQ(request(port, "GET", "/", {}, {}, QHostAddress(QHostAddress::LocalHostIPv6)).status,
              200);
    held.front()->abort();
    EXPECT_TRUE(
        support::waitFor([&] { return request(port, "GET", "/").status == 200; }, 15000, 50));
}

TEST_F(NetworkViewTest, ARequestThatDoesNotCompleteIsDroppedAndHoldsUpNoOther) {
    create();
    ASSERT_TRUE(turnOn());
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(support::waitFor([&] { return slow.state() == QAbstractSocket::ConnectedState; },
                                 15000, 10));
    slow.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    QElapsedTimer held;
    held.start();
    EXPECT_EQ(request(port, "GET", "/api/v1/state").status, 200) << "the others are served";
    ASSERT_TRUE(support::waitFor(
        [&] {
            slow.write("a");
            return slow.state() == QAbstractSocket::UnconnectedState;
        },
        60000, 200));
    // Dropped by the server's own limit of ten seconds, not before.
    EXPECT_GE(held.elapsed(), 9000);
    EXPECT_EQ(slow.bytesAvailable(), 0) << "dropped without an answer";
}

TEST_F(NetworkViewTest, ControlCallsBeyondTwentyASecondAreRefused) {
    create();
    ASSERT_TRUE(turnOn());
    // Forty calls at once: however slowly they go, the bucket of twenty refills by at most one
    // per 50 ms, so some of them are refused unless the forty took two seconds.
    QElapsedTimer took;
    took.start();
    int refused = 0;
    int done = 0;
    for (int i = 0; i < 40; ++i) {
        const int status =
            request(port, "POST", "/api/v1/reset?token=" + view->token().toUtf8()).status;
        refused += status == 429;
        done += status == 200;
    }
    EXPECT_EQ(refused + done, 40);
    if (took.elapsed() < 1000) {
        EXPECT_GT(refused, 0);
    }
    EXPECT_GE(done, 20);
}

TEST_F(NetworkViewTest, APortInUseSaysSoAndTheStripGoesOn) {
    create();
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::Any, port));
    model->startStop();
    ErrorBoxProbe probe;
    probe.run([&] {
        view->setOn(true);
        support::waitFor([&] { return !view->listenError().isEmpty(); }, 15000, 10);
        QTest::qWait(100);
    });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.text,
              QStringLiteral("ポート %1 はほかのプログラムが使っているため、ネットワーク表示を"
                             "始められません.")
                  .arg(port));
    EXPECT_EQ(probe.icon, QMessageBox::Critical);
    EXPECT_FALSE(view->isOn());
    EXPECT_EQ(view->listenError(), probe.text.chopped(1));
    tick();
    tick();
    EXPECT_EQ(model->text(), QStringLiteral("00:01"));
    // Once the port is free again, turning it on works.
    occupier.close();
    EXPECT_TRUE(turnOn());
    EXPECT_TRUE(view->listenError().isEmpty());
}

TEST_F(NetworkViewTest, TheSettingsKeysAreWrittenOnlyOnceSet) {
    writeSettings("[Window]\r\nLeft=1\r\n\r\n");
    model = std::make_unique<ui::StripModel>(services(), state);
    view = std::make_unique<ui::NetworkView>(*model);
    view->restore();
    EXPECT_FALSE(view->isOn());
    EXPECT_EQ(view->port(), 0);
    EXPECT_EQ(readSettings(), QByteArray("[Window]\r\nLeft=1\r\n\r\n"));
    // On, with the file saying nothing: port 8470, and Enabled and the token written.
    writeSettings("[Window]\r\nLeft=1\r\n\r\n[Network]\r\nPort=" + QByteArray::number(port) +
                  "\r\n");
    view->setOn(true);
    const QByteArray on = *readSettings();
    EXPECT_TRUE(on.contains("[Network]\r\nPort=" + QByteArray::number(port) +
                            "\r\nEnabled=1\r\nToken=" + view->token().toUtf8() + "\r\n"))
        << on.data();
    EXPECT_FALSE(on.contains("OpenViewing")) << "nor any other key";
    EXPECT_FALSE(on.contains("Address"));
    view->setOn(false);
    EXPECT_TRUE(readSettings()->contains("Enabled=0\r\n"));
    // Remembered: a view made on a file that says on comes on.
    view->setOn(true);
    view.reset();
    view = std::make_unique<ui::NetworkView>(*model);
    view->restore();
    EXPECT_TRUE(view->isOn());
}

using NetworkViewItem = StripFixture;

TEST_F(NetworkViewItem, ComesRightAfterTheMessageItemAndFollowsTheView) {
    const quint16 port = stage::freePort();
    writeSettings("[Network]\r\nPort=" + QByteArray::number(port) + "\r\n");
    auto& f = create();
    ui::NetworkView view(*model);
    f.addNetworkView(view);
    QStringList extensions;
    for (QAction* a : f.ui.Extend1->actions()) extensions << a->text();
    EXPECT_EQ(extensions,
              (QStringList{"通知を表示(&N)", "残り時間表示(&R)", "1時間以上を数える(&L)",
                           "大きな表示(&B)", "大きな表示の画面(&D)", "プリセット(&P)",
                           "大きな表示の項目(&I)", "メッセージ(&M)...", "ネットワーク表示(&W)",
                           "ネットワーク表示の接続先(&A)..."}));
    QAction* item = f.networkViewItem();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(view.isOn());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(support::waitFor(
        [&] { return request(port, "GET", "/api/v1/state").status == 200; }, 15000, 25));
    // Turned off elsewhere (the bus), the mark follows.
    view.setOn(false);
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(view.isOn());
    EXPECT_FALSE(item->isChecked());
}

}  // namespace
