// The pages of the network view in a real headless Chromium, served by the real program on
// 127.0.0.1: the speaker's view follows the count and a firing, the control page drives the
// strip with the user's token and is refused without it, and the view finds the strip again
// after it has gone away.

#include <gtest/gtest.h>

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "core/Alarms.h"
#include "support/RealProgram.h"
#include "support/RequireBus.h"
#include "support/WebDriver.h"

namespace {

using support::WebDriver;

constexpr char kToken[] = "lectern-7Qx2";

// The bar's colour as the page gives it, "#rrggbb", for a colour value 0x00BBGGRR.
QString colourName(core::Color bgr) {
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// A computed CSS colour of the element, as "#rrggbb".
constexpr char kComputedColour[] = R"(
    const e = document.querySelector(arguments[0]);
    if (!e) return null;
    const m = getComputedStyle(e)[arguments[1]].match(/\d+/g);
    return "#" + m.slice(0, 3).map((v) => (+v).toString(16).padStart(2, "0")).join("");
)";

// Where the speaker's view has put its parts, once laid out at the given width and settled:
// the same twice running.
constexpr char kSpeakerLayout[] = R"(
    const d = document.getElementById("digits").getBoundingClientRect();
    const box = document.getElementById("count-box").getBoundingClientRect();
    const t = document.getElementById("message-text");
    const mb = document.getElementById("message").getBoundingClientRect();
    // Whether each of the given phrases of the message stands on one line.
    const whole = (phrase) => {
        const n = t.firstChild, at = n ? n.data.indexOf(phrase) : -1;
        if (at < 0) return false;
        const r = document.createRange();
        const top = (i) => { r.setStart(n, i); r.setEnd(n, i + 1); return r.getBoundingClientRect().top; };
        return Math.abs(top(at) - top(at + phrase.length - 1)) < 1;
    };
    return {phrasesWhole: (arguments[0] || []).every(whole), w: innerWidth, h: innerHeight, left: d.left, right: d.right, top: d.top,
            bottom: d.bottom, boxH: box.height,
            text: document.getElementById("digits").textContent,
            msgFits: t.scrollHeight <= mb.height + 1 && t.scrollWidth <= mb.width + 1,
            msgBottom: mb.bottom, msg: t.textContent, msgSize: parseFloat(getComputedStyle(t).fontSize)};
)";

class WebPages : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_BUS();
        if (const QString gone = WebDriver::missing(); !gone.isEmpty()) {
            if (RealProgram::displayRequired())
                FAIL() << "the page tests need Debian's chromium and chromium-driver; missing: "
                       << gone.toStdString();
            GTEST_SKIP() << "needs chromium and chromedriver; missing: " << gone.toStdString();
        }
        port_ = support::freeLoopbackPort();
        ASSERT_NE(port_, 0);
        ASSERT_TRUE(browser.start()) << browser.failure().toStdString();
    }

    // The program with its network view on at the test's port, with more of the settings file
    // after [Network]; waits until the view answers.
    void startProgram(const QByteArray& more = {}) {
        program.writeSettings(
            QStringLiteral("[Network]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%1\r\nToken=%2\r\n"
                           "\r\n")
                .arg(port_)
                .arg(QLatin1String(kToken))
                .toUtf8() +
            more);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(waitFor([&] { return state().status == 200; }, 30000))
            << "the network view does not answer on port " << port_;
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

    support::HttpAnswer state() const {
        return support::http("GET", QUrl(url(QStringLiteral("/api/v1/state"))), {}, {}, 5000);
    }
    QJsonObject stateJson() const { return state().json(); }

    // The strip's own word on the bus, past the network view.
    static QVariant busProperty(const char* name) {
        QDBusInterface strip(QStringLiteral("org.tocalet.Tocalet"),
                             QStringLiteral("/org/tocalet/Tocalet"),
                             QStringLiteral("org.tocalet.Tocalet1"));
        return strip.property(name);
    }
    static QString busCall(const QString& method, const QVariantList& args = {}) {
        QDBusInterface strip(QStringLiteral("org.tocalet.Tocalet"),
                             QStringLiteral("/org/tocalet/Tocalet"),
                             QStringLiteral("org.tocalet.Tocalet1"));
        const QDBusMessage reply = strip.callWithArgumentList(QDBus::Block, method, args);
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
    }

    // Opens a page and waits until it shows the strip live.
    void openLive(const QString& path) {
        browser.open(url(path));
        ASSERT_TRUE(waitFor([&] { return live(); }, 30000))
            << "the page never showed a live link: " << browser.text("#link").toStdString();
    }
    bool live() {
        return browser
            .script(QStringLiteral("return !document.body.classList.contains('stale') && "
                                   "document.getElementById('link').hidden;"))
            .toBool();
    }

    QJsonObject settledLayout(int width, const QJsonArray& phrases = {}) {
        QJsonObject last;
        return waitFor(
                   [&]() -> std::optional<QJsonObject> {
                       const QJsonObject now =
                           browser.script(kSpeakerLayout, QJsonArray{QJsonValue(phrases)})
                               .toObject();
                       const bool settled = now.value("w").toInt() == width && now == last;
                       last = now;
                       return settled ? std::optional(now) : std::nullopt;
                   },
                   10000)
            .value_or(QJsonObject());
    }

    template <class F>
    static auto waitFor(F&& probe, int timeoutMs) -> decltype(probe()) {
        return support::waitFor(std::forward<F>(probe), timeoutMs, 100);
    }

    RealProgram program;
    WebDriver browser;
    quint16 port_ = 0;
};

TEST_F(WebPages, SpeakerViewFollowsTheCountAndTakesAFiringsColour) {
    // Slot 0 at 0:02, silent: it fires, colours the bar olive and flashes, and plays nothing.
    ASSERT_NO_FATAL_FAILURE(startProgram("[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n"));
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/")));
    EXPECT_EQ(browser.text("#digits"), QStringLiteral("00:00"));
    EXPECT_EQ(browser.text("#kind"), QStringLiteral("経過"));
    ASSERT_EQ(busCall(QStringLiteral("Start")), QString());

    // Read once a second, as a speaker glances at it: the digits move on, and no reading is
    // behind the one before.
    const QRegularExpression shape(QStringLiteral("^\\d\\d:\\d\\d$"));
    // A loaded machine may be slow to tick, so up to half a minute of readings is allowed for
    // three different ones.
    QStringList readings;
    QStringList different;
    for (int n = 0; n < 30 && different.size() < 3; ++n) {
        QTest::qWait(1000);
        const QString digits = browser.text("#digits");
        ASSERT_TRUE(shape.match(digits).hasMatch()) << digits.toStdString();
        if (!readings.isEmpty()) {
            EXPECT_GE(digits, readings.last());
        }
        readings << digits;
        if (!different.contains(digits)) different << digits;
    }
    EXPECT_GE(different.size(), 3) << readings.join(' ').toStdString();

    // The band shows the firing's colour: the slot's, as the state tells it.
    const QString olive = colourName(core::kSlotColors[0]);
    ASSERT_TRUE(waitFor([&] { return stateJson().value("alarm").toInt() == 0; }, 30000));
    EXPECT_EQ(stateJson().value("colour").toString(), olive);
    ASSERT_TRUE(waitFor(
        [&] {
            return browser.script(kComputedColour, {"#band .fill", "backgroundColor"}).toString() ==
                   olive;
        },
        10000))
        << browser.script(kComputedColour, {"#band .fill", "backgroundColor"})
               .toString()
               .toStdString();
    // And the page's digits are the state's, a second at most behind.
    EXPECT_TRUE(waitFor(
        [&] { return browser.text("#digits") == stateJson().value("text").toString(); }, 10000));
}

TEST_F(WebPages, SpeakerViewTurnsOverWithTheFlash) {
    ASSERT_NO_FATAL_FAILURE(startProgram("[Alarm0]\r\nMin=0\r\nSec=1\r\nChk=0\r\n\r\n"));
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/")));
    ASSERT_EQ(busCall(QStringLiteral("Start")), QString());
    // Ten inversions half a second apart follow a firing: the page, read as often as the
    // driver allows, is seen turned over, its ground in the digits' colour, and back.
    bool sawInverted = false;
    bool sawPlainAfter = false;
    waitFor(
        [&] {
            const QJsonObject page =
                browser
                    .script(QStringLiteral(
                        "return {inverted: document.body.classList.contains('inverted'),"
                        " ground: getComputedStyle(document.getElementById('stage'))"
                        ".backgroundColor};"))
                    .toObject();
            if (page.value("inverted").toBool()) {
                sawInverted = true;
                EXPECT_NE(page.value("ground").toString(), QStringLiteral("rgb(0, 0, 0)"));
            } else if (sawInverted) {
                sawPlainAfter = true;
            }
            return sawInverted && sawPlainAfter;
        },
        30000);
    EXPECT_TRUE(sawInverted);
    EXPECT_TRUE(sawPlainAfter);
}

TEST_F(WebPages, ControlPageStartsAndStopsTheStripWithTheToken) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/control#token=") + QLatin1String(kToken)));
    EXPECT_EQ(browser.text("#start"), QStringLiteral("Start"));
    EXPECT_EQ(browser.text("#reset"), QStringLiteral("Reset"));
    ASSERT_FALSE(busProperty("Running").toBool());

    ASSERT_TRUE(browser.click(QStringLiteral("#start"))) << browser.lastError().toStdString();
    EXPECT_TRUE(waitFor([&] { return busProperty("Running").toBool(); }, 20000));
    EXPECT_TRUE(waitFor([&] { return stateJson().value("running").toBool(); }, 20000));
    // The buttons then read as the strip's do while it counts.
    EXPECT_TRUE(waitFor([&] { return browser.text("#start") == QStringLiteral("Stop"); }, 20000));
    EXPECT_EQ(browser.text("#reset"), QStringLiteral("ReStart"));
    EXPECT_TRUE(waitFor([&] { return stateJson().value("elapsedMs").toInt() >= 1000; }, 20000));

    ASSERT_TRUE(browser.click(QStringLiteral("#start")));
    EXPECT_TRUE(waitFor([&] { return !busProperty("Running").toBool(); }, 20000));
    EXPECT_TRUE(waitFor([&] { return browser.text("#start") == QStringLiteral("Start"); }, 20000));
    EXPECT_TRUE(browser.text("#notice").isEmpty()) << browser.text("#notice").toStdString();
}

TEST_F(WebPages, ControlPageIsRefusedWithoutTheRightToken) {
    struct Case {
        const char* name;
        const char* path;
        const char* says;
    };
    const Case cases[] = {
        {"no token at all", "/control", "トークンがありません"},
        {"a wrong token", "/control#token=not-the-token", "トークンが違います"},
    };
    ASSERT_NO_FATAL_FAILURE(startProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A token kept from an earlier visit would stand in for the missing one.
        browser.open(url(QStringLiteral("/control")));
        browser.script(QStringLiteral("localStorage.clear();"));
        // A change of fragment alone would not load the page again.
        browser.open(QStringLiteral("about:blank"));
        ASSERT_NO_FATAL_FAILURE(openLive(QString::fromLatin1(c.path)));
        ASSERT_TRUE(browser.click(QStringLiteral("#start")));
        EXPECT_TRUE(waitFor(
            [&] { return browser.text("#notice").contains(QString::fromUtf8(c.says)); }, 20000))
            << browser.text("#notice").toStdString();
        EXPECT_TRUE(browser
                        .script(QStringLiteral(
                            "return document.getElementById('notice').classList.contains("
                            "'refused') && !document.getElementById('notice').hidden;"))
                        .toBool());
        // Whatever the page shows, the strip did not start.
        QTest::qWait(1000);
        EXPECT_FALSE(busProperty("Running").toBool());
        EXPECT_FALSE(stateJson().value("running").toBool());
    }
    // Without the token the page cannot get past the server by itself either.
    const support::HttpAnswer bare =
        support::http("POST", QUrl(url(QStringLiteral("/api/v1/start"))), "{}", {}, 5000);
    EXPECT_EQ(bare.status, 401);
}

TEST_F(WebPages, ControlPageSendsABlinkingMessageThatTheSpeakerSees) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/control#token=") + QLatin1String(kToken)));
    const QString words = QStringLiteral("あと5分です");
    ASSERT_TRUE(browser.type(QStringLiteral("#message-text"), words));
    ASSERT_TRUE(browser.click(QStringLiteral("#message-blink")));
    ASSERT_TRUE(browser.click(QStringLiteral("#message-send")));
    EXPECT_TRUE(waitFor([&] { return busProperty("Message").toString() == words; }, 20000));
    EXPECT_TRUE(waitFor(
        [&] { return browser.text("#notice") == QStringLiteral("メッセージを送りました。"); },
        20000));

    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/")));
    EXPECT_TRUE(waitFor([&] { return browser.text("#message-text") == words; }, 20000));
    const QJsonObject shown =
        browser
            .script(QStringLiteral(
                "const m = document.getElementById('message');"
                "return {hidden: m.hidden, blinks: m.classList.contains('blinks'),"
                " animation: getComputedStyle(document.getElementById('message-text'))"
                ".animationName};"))
            .toObject();
    EXPECT_FALSE(shown.value("hidden").toBool());
    EXPECT_TRUE(shown.value("blinks").toBool());
    EXPECT_EQ(shown.value("animation").toString(), QStringLiteral("message-blink"));

    // Cleared from the control page, it leaves the speaker's view.
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/control#token=") + QLatin1String(kToken)));
    ASSERT_TRUE(browser.click(QStringLiteral("#message-clear")));
    EXPECT_TRUE(waitFor([&] { return busProperty("Message").toString().isEmpty(); }, 20000));
}

TEST_F(WebPages, ControlPageLoadsAPresetFromTheStripsList) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(stateJson().value("next").isNull());
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/control#token=") + QLatin1String(kToken)));
    // The list is the strip's, as the presets call gives it.
    const QJsonArray listed =
        support::http("GET", QUrl(url(QStringLiteral("/api/v1/presets"))), {},
                      {{"Authorization", QByteArray("Bearer ") + kToken}}, 5000)
            .json()
            .value("presets")
            .toArray();
    ASSERT_TRUE(listed.contains(QStringLiteral("学会発表")));
    EXPECT_TRUE(waitFor(
        [&] {
            return browser
                       .script(QStringLiteral(
                           "return [...document.getElementById('preset').options].map(o => "
                           "o.value);"))
                       .toArray() == listed;
        },
        20000));
    ASSERT_TRUE(browser.click(QStringLiteral("#preset option[value=\"学会発表\"]")));
    ASSERT_TRUE(browser.click(QStringLiteral("#preset-load")));
    EXPECT_TRUE(waitFor(
        [&] {
            return browser.text("#notice") ==
                   QStringLiteral("プリセット「学会発表」を読み込みました。");
        },
        20000))
        << browser.text("#notice").toStdString();
    // The strip has its marks: the state names the next one, and so does the page.
    EXPECT_TRUE(waitFor([&] { return stateJson().value("next").isObject(); }, 20000));
    EXPECT_TRUE(
        waitFor([&] { return browser.text("#next").startsWith(QStringLiteral("次 ")); }, 20000));
}

TEST_F(WebPages, SpeakerViewSaysSoWhileTheStripIsGoneAndFollowsItWhenBack) {
    struct Case {
        const char* name;
        std::function<bool()> away;
        std::function<bool()> back;
    };
    const Case cases[] = {
        {"the strip ends and starts again on the same port",
         [&] {
             program.stop();
             return true;
         },
         [&] { return program.start(); }},
        {"the view is turned off and on over the bus",
         [&] { return busCall(QStringLiteral("SetNetworkView"), {false}).isEmpty(); },
         [&] { return busCall(QStringLiteral("SetNetworkView"), {true}).isEmpty(); }},
    };
    ASSERT_NO_FATAL_FAILURE(startProgram());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/")));
        ASSERT_TRUE(c.away());
        EXPECT_TRUE(waitFor(
            [&] {
                return !live() && browser.text("#link") ==
                                      QStringLiteral("接続が切れました。再接続しています…");
            },
            30000))
            << browser.text("#link").toStdString();
        // The last digits stay, but dimmed: they no longer look live.
        EXPECT_LT(browser
                      .script(QStringLiteral(
                          "return +getComputedStyle(document.getElementById('digits')).opacity;"))
                      .toDouble(),
                  0.5);

        // Back: the page finds the strip by itself and counts with it.
        ASSERT_TRUE(c.back());
        ASSERT_TRUE(waitFor([&] { return live(); }, 60000)) << browser.text("#link").toStdString();
        ASSERT_EQ(busCall(QStringLiteral("Reset")), QString());
        ASSERT_EQ(busCall(QStringLiteral("Start")), QString());
        EXPECT_TRUE(
            waitFor([&] { return browser.text("#digits") >= QStringLiteral("00:02"); }, 30000))
            << browser.text("#digits").toStdString();
        ASSERT_EQ(busCall(QStringLiteral("Stop")), QString());
    }
}

TEST_F(WebPages, SpeakerViewOptionsInItsAddress) {
    struct Case {
        const char* name;
        const char* query;
        const char* script;  // true once the page shows what the option asks for
    };
    const Case cases[] = {
        {"the wall clock", "?clock=1",
         "const c = document.getElementById('clock');"
         "return !c.hidden && /^\\d\\d:\\d\\d$/.test(c.textContent);"},
        {"the time the last mark is reached", "?end=1",
         "const e = document.getElementById('end');"
         "return !e.hidden && /^終了 \\d\\d:\\d\\d$/.test(e.textContent);"},
        {"the strip's own colours", "?look=strip",
         "const g = getComputedStyle(document.getElementById('stage')).backgroundColor;"
         "return g !== 'rgb(0, 0, 0)' && g === arguments[0];"},
        {"the dark ground by default", "",
         "return getComputedStyle(document.getElementById('stage')).backgroundColor === "
         "'rgb(0, 0, 0)' && document.getElementById('clock').hidden;"},
    };
    ASSERT_NO_FATAL_FAILURE(startProgram("[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n"));
    // The strip's ground as the state gives it, as a computed style reads.
    const QString ground = stateJson().value("digitsBackground").toString();
    const QString rgb = QStringLiteral("rgb(%1, %2, %3)")
                            .arg(ground.mid(1, 2).toInt(nullptr, 16))
                            .arg(ground.mid(3, 2).toInt(nullptr, 16))
                            .arg(ground.mid(5, 2).toInt(nullptr, 16));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/") + QLatin1String(c.query)));
        EXPECT_TRUE(waitFor(
            [&] { return browser.script(QString::fromUtf8(c.script), {rgb}).toBool(); }, 10000));
    }
    // A tap turns the clock on where the address did not ask for it.
    ASSERT_TRUE(browser.click(QStringLiteral("#stage")));
    EXPECT_TRUE(waitFor(
        [&] {
            return !browser
                        .script(QStringLiteral("return document.getElementById('clock').hidden;"))
                        .toBool();
        },
        10000));
}

TEST_F(WebPages, SpeakerViewWithTheTokenWhereViewingNeedsOne) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    program.stop();
    // The same file with viewing closed to those without the token.
    const QByteArray closed = program.readSettings()
                                  .value_or(QByteArray())
                                  .replace("Enabled=1", "Enabled=1\r\nOpenViewing=0");
    program.writeSettings(closed);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(waitFor([&] { return state().status == 401; }, 30000)) << state().status;
    ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/?token=") + QLatin1String(kToken)));
    ASSERT_EQ(busCall(QStringLiteral("Start")), QString());
    EXPECT_TRUE(waitFor([&] { return browser.text("#digits") >= QStringLiteral("00:02"); }, 30000))
        << browser.text("#digits").toStdString();
}

// Measured on the page laid out at each size: the digits lie wholly on the screen and fill its
// width or the height left to them. With TOCALET_WEB_SCREENS set to a folder the test keeps a
// picture of each page there.
TEST_F(WebPages, DigitsFitPhonesAndTabletsInBothDirections) {
    struct Screen {
        const char* name;
        int width;
        int height;
    };
    const Screen screens[] = {
        {"phone-portrait", 390, 844},
        {"phone-landscape", 844, 390},
        {"tablet-portrait", 820, 1180},
        {"tablet-landscape", 1180, 820},
    };
    struct Count {
        const char* name;
        QByteArray settings;
        const char* text;  // a pattern of what the digits show
        const char* message;
    };
    // The remaining time to a mark past the hour, with the long count, is "H:MM:SS" from the
    // start; a mark passed at once gives overtime.
    const Count counts[] = {
        {"counting",
         "[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=15\r\nSec=0\r\n"
         "Chk=1\r\nBells=2\r\n\r\n",
         "^\\d\\d:\\d\\d$", ""},
        {"long",
         "[Alarm0]\r\nMin=65\r\nSec=0\r\nChk=1\r\n\r\n[Config]\r\nRemaining=1\r\n"
         "LongCount=1\r\n\r\n",
         "^1:0\\d:\\d\\d$", ""},
        {"overtime", "[Alarm3]\r\nMin=0\r\nSec=1\r\nChk=0\r\n\r\n[Config]\r\nRemaining=1\r\n\r\n",
         "^\\+?\\d\\d:\\d\\d$", ""},
        {"message", "[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n", "^\\d\\d:\\d\\d$",
         "あと3分でまとめてください"},
    };
    const QString keep = qEnvironmentVariable("TOCALET_WEB_SCREENS");
    if (!keep.isEmpty()) QDir().mkpath(keep);
    for (const Count& count : counts) {
        SCOPED_TRACE(count.name);
        ASSERT_NO_FATAL_FAILURE(startProgram(count.settings));
        ASSERT_EQ(busCall(QStringLiteral("Start")), QString());
        if (*count.message) {
            ASSERT_EQ(busCall(QStringLiteral("SetMessage"), {QString::fromUtf8(count.message)}),
                      QString());
        }
        const QRegularExpression shape(QString::fromLatin1(count.text));
        ASSERT_TRUE(waitFor(
            [&] { return shape.match(stateJson().value("text").toString()).hasMatch(); }, 30000))
            << stateJson().value("text").toString().toStdString();
        if (QByteArrayView(count.name) == "overtime") {
            ASSERT_TRUE(waitFor(
                [&] { return stateJson().value("kind").toString() == QStringLiteral("overtime"); },
                30000));
        }
        // A few seconds in, past any flash, as a speaker mostly sees it.
        ASSERT_TRUE(waitFor(
            [&] {
                const QJsonObject now = stateJson();
                return now.value("elapsedMs").toInt() >= 3000 && !now.value("flashing").toBool();
            },
            30000));
        ASSERT_NO_FATAL_FAILURE(openLive(QStringLiteral("/")));
        for (const Screen& screen : screens) {
            SCOPED_TRACE(screen.name);
            browser.setViewport(screen.width, screen.height, true);
            const QJsonObject m = settledLayout(screen.width, {"まとめて", "ください"});
            ASSERT_FALSE(m.isEmpty());
            const double w = screen.width;
            EXPECT_TRUE(shape.match(m.value("text").toString()).hasMatch())
                << m.value("text").toString().toStdString();
            EXPECT_GE(m.value("left").toDouble(), 0);
            EXPECT_LE(m.value("right").toDouble(), w);
            EXPECT_GE(m.value("top").toDouble(), 0);
            EXPECT_LE(m.value("bottom").toDouble(), screen.height);
            // Filled: most of the width, or most of the height the digits' box has.
            const double width = m.value("right").toDouble() - m.value("left").toDouble();
            const double height = m.value("bottom").toDouble() - m.value("top").toDouble();
            EXPECT_TRUE(width >= 0.85 * w || height >= 0.75 * m.value("boxH").toDouble())
                << "digits " << width << " x " << height << " in a box "
                << m.value("boxH").toDouble() << " high";
            if (*count.message) {
                EXPECT_EQ(m.value("msg").toString(), QString::fromUtf8(count.message));
                EXPECT_TRUE(m.value("msgFits").toBool());
                // Lines broken between phrases, never inside one.
                EXPECT_TRUE(m.value("phrasesWhole").toBool());
                // Large enough to read from a step back, on any of these screens.
                EXPECT_GE(m.value("msgSize").toDouble(),
                          0.1 * std::min(screen.width, screen.height));
                EXPECT_LE(m.value("msgBottom").toDouble(), screen.height);
            }
            if (!keep.isEmpty())
                support::writeFile(
                    QStringLiteral("%1/speaker-%2-%3.png").arg(keep, count.name, screen.name),
                    browser.screenshot());
        }
        program.stop();
    }
    if (!keep.isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(startProgram("[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n"));
        ASSERT_EQ(busCall(QStringLiteral("Start")), QString());
        ASSERT_TRUE(waitFor([&] { return stateJson().value("elapsedMs").toInt() >= 3000; }, 30000));
        browser.setViewport(390, 844, true);
        ASSERT_NO_FATAL_FAILURE(
            openLive(QStringLiteral("/control#token=") + QLatin1String(kToken)));
        support::writeFile(keep + QStringLiteral("/control-phone.png"), browser.screenshot());
    }
}

}  // namespace
