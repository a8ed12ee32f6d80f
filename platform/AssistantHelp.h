#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "platform/HelpEngine.h"
#include "platform/ReachableFiles.h"

namespace platform {

// The help engine of this platform: Qt Assistant, showing a help collection, driven by the
// commands of its remote control on its standard input.
class TAssistantHelp : public IHelpEngine {
public:
    // Tells the user what went wrong, as the engine's own message.
    using Notify = std::function<void(const QString& text)>;

    struct Options {
        QString program = defaultProgram();
        // Must match <cacheDirectory> of the help collection project.
        QString cacheDirectory = QStringLiteral("tocalet/help");
        // Empty: a warning box.
        Notify notify;
    };

    TAssistantHelp();
    explicit TAssistantHelp(Options options);
    ~TAssistantHelp() override;
    TAssistantHelp(const TAssistantHelp&) = delete;
    TAssistantHelp& operator=(const TAssistantHelp&) = delete;

    void send(const HelpRequest& request) override;

    // A window that the help window is to leave in sight where it can: its outer rectangle,
    // its frame (which the help window is taken to get too) and its screen's free area.
    struct InSight {
        QRect outer;
        QMargins frame;
        QRect screen;
    };
    // Asked each time the engine starts; without it the help window opens centred on the
    // primary screen.
    void keepInSight(std::function<InSight()> window) { keepInSight_ = std::move(window); }

    // Where a window of outer size `wanted` opens on the free area `screen`: centred when that
    // leaves `keep` uncovered; else beside it on the side with most room, shrunk down to
    // `least` if need be; else where it covers the least of it.
    static QRect placeBeside(QSize wanted, QSize least, const QRect& keep, const QRect& screen);

    static QString defaultProgram();

    // Where the engine keeps its own copy of a collection (empty without a data folder).
    QString cachedCollectionPath(const QString& collection) const;

    bool running() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    // The collection the running engine shows, as an absolute path.
    const QString& collection() const { return collection_; }

    static QString missingFileText(const QString& file);
    static QString missingProgramText(const QString& program);

private:
    bool showCollection(const std::string& file);
    QString windowGeometry() const;
    void dropStaleCache(const QString& collection) const;
    void quit();
    void tell(const QString& text) const;

    Options options_;
    QProcess process_;
    QString collection_;
    // Collections whose names Qt cannot hold, reached while the engine may read them.
    ReachableFiles files_;
    QElapsedTimer started_;  // invalid unless the engine was started and not asked to quit
    std::function<InSight()> keepInSight_;
};

}  // namespace platform
