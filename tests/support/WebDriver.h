#pragma once

#include <signal.h>

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "support/PrivateDisplay.h"
#include "support/Tools.h"

namespace support {

// A port on 127.0.0.1 that nothing listens on now. Another process may take it before the
// caller does; the tests ask for one at a time.
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

struct HttpAnswer {
    int status = 0;  // 0 when no answer came
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One HTTP exchange, waited for in the event loop, bounded by timeoutMs.
inline HttpAnswer http(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                       const QList<std::pair<QByteArray, QByteArray>>& headers = {},
                       int timeoutMs = 60000) {
    static QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer answer;
    if (reply->isFinished()) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return answer;
}

// Chromium from Debian, headless, driven through chromedriver's W3C WebDriver protocol. Its
// profile is a temporary folder; the browser and the driver end with the object, or with the
// test process (the driver is a ServiceProcess, and the browser is found by its profile).
class WebDriver {
public:
    // Empty when both are installed, else what is missing.
    static QString missing() {
        QStringList gone;
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
            gone << QStringLiteral("chromium");
        if (QStandardPaths::findExecutable(QStringLiteral("chromedriver")).isEmpty())
            gone << QStringLiteral("chromedriver");
        return gone.join(QStringLiteral(", "));
    }

    WebDriver() = default;
    ~WebDriver() { quit(); }
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Starts the driver and a browser session; false with failure() telling why.
    bool start() {
        const quint16 port = freeLoopbackPort();
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
        if (!driver_.start(
                QStringLiteral("chromedriver"),
                {QStringLiteral("--port=%1").arg(port), QStringLiteral("--allowed-ips=127.0.0.1")},
                QProcessEnvironment::systemEnvironment(),
                dir_.filePath(QStringLiteral("chromedriver.log"))))
            return fail(QStringLiteral("chromedriver could not be started"));
        const bool ready = waitFor(
            [&] {
                return http("GET", QUrl(base_ + QStringLiteral("/status")), {}, {}, 2000)
                    .json()
                    .value(QStringLiteral("value"))
                    .toObject()
                    .value(QStringLiteral("ready"))
                    .toBool();
            },
            30000, 100);
        if (!ready) return fail(QStringLiteral("chromedriver did not become ready"));
        const QJsonArray args{
            "--headless=new", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile(),
            // Nothing but the pages under test: no updates, sync or other background traffic.
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--disable-extensions", "--no-first-run",
            "--no-default-browser-check", "--window-size=1280,800", "--lang=ja"};
        const QJsonObject options{
            {"binary", QStandardPaths::findExecutable(QStringLiteral("chromium"))}, {"args", args}};
        const QJsonObject capabilities{
            {"capabilities",
             QJsonObject{{"alwaysMatch", QJsonObject{{"browserName", "chrome"},
                                                     {"goog:chromeOptions", options}}}}}};
        const QJsonObject answer = command("POST", QStringLiteral("/session"), capabilities);
        session_ = answer.value(QStringLiteral("value"))
                       .toObject()
                       .value(QStringLiteral("sessionId"))
                       .toString();
        if (session_.isEmpty())
            return fail(QStringLiteral("no browser session: ") +
                        QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        return true;
    }

    QString failure() const { return failure_; }

    void open(const QString& url) { session("POST", "url", QJsonObject{{"url", url}}); }

    // Runs a function body in the page (arguments as `arguments`) and gives what it returns.
    QJsonValue script(const QString& body, const QJsonArray& args = {}) {
        return session("POST", "execute/sync", QJsonObject{{"script", body}, {"args", args}});
    }
    QString text(const QString& selector) {
        return script(QStringLiteral("const e = document.querySelector(arguments[0]);"
                                     "return e ? e.textContent : null;"),
                      {selector})
            .toString();
    }

    // A click as the user makes one: the driver moves the pointer onto the element and presses.
    bool click(const QString& selector) {
        const QString element = find(selector);
        if (element.isEmpty()) return false;
        session("POST", "element/" + element + "/click", QJsonObject{});
        return true;
    }
    // Types into a field as the user would.
    bool type(const QString& selector, const QString& keys) {
        const QString element = find(selector);
        if (element.isEmpty()) return false;
        session("POST", "element/" + element + "/value", QJsonObject{{"text", keys}});
        return true;
    }

    // The page laid out at a device's size, as on a phone or tablet with that screen.
    void setViewport(int width, int height, bool mobile) {
        session("POST", "goog/cdp/execute",
                QJsonObject{{"cmd", "Emulation.setDeviceMetricsOverride"},
                            {"params", QJsonObject{{"width", width},
                                                   {"height", height},
                                                   {"deviceScaleFactor", 1},
                                                   {"mobile", mobile}}}});
    }

    QByteArray screenshot() {
        return QByteArray::fromBase64(session("GET", "screenshot").toString().toLatin1());
    }

    // The last error the driver gave, empty after a call that worked.
    QString lastError() const { return lastError_; }

    void quit() {
        if (!session_.isEmpty()) command("DELETE", QStringLiteral("/session/") + session_, {});
        session_.clear();
        driver_.stop();
        // A browser whose driver went first is still ours: it runs with our profile.
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (pid.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) &&
                cmdline.readAll().contains(QFile::encodeName(profile())))
                ::kill(pid.toInt(), SIGKILL);
        }
    }

private:
    QString profile() const { return dir_.filePath(QStringLiteral("profile")); }

    QString find(const QString& selector) {
        const QJsonObject found =
            session("POST", "element", QJsonObject{{"using", "css selector"}, {"value", selector}})
                .toObject();
        // The W3C protocol names an element by this fixed key.
        return found.value(QStringLiteral("element-6066-11e4-a52e-4f735466cecf")).toString();
    }

    QJsonValue session(const QByteArray& method, const QString& path,
                       const QJsonObject& body = {}) {
        return command(method, QStringLiteral("/session/%1/%2").arg(session_, path), body)
            .value(QStringLiteral("value"));
    }

    QJsonObject command(const QByteArray& method, const QString& path, const QJsonObject& body) {
        const QByteArray bytes =
            method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        const HttpAnswer answer = http(method, QUrl(base_ + path), bytes);
        const QJsonObject json = answer.json();
        const QJsonObject value = json.value(QStringLiteral("value")).toObject();
        lastError_ = answer.status == 200
                         ? QString()
                         : QStringLiteral("%1 %2: %3")
                               .arg(QString::number(answer.status),
                                    value.value(QStringLiteral("error")).toString(),
                                    value.value(QStringLiteral("message")).toString());
        return json;
    }

    bool fail(const QString& why) {
        failure_ = why;
        if (const auto log = readFile(dir_.filePath(QStringLiteral("chromedriver.log"))))
            failure_ += QStringLiteral("\nchromedriver.log:\n") + QString::fromLocal8Bit(*log);
        quit();
        return false;
    }

    QTemporaryDir dir_;
    ServiceProcess driver_;
    QString base_;
    QString session_;
    QString failure_;
    QString lastError_;
};

}  // namespace support
