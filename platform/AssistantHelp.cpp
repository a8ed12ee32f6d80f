#include "platform/AssistantHelp.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/HelpCollection.h"

namespace platform {

namespace {

constexpr int kStartMs = 5000;
// The engine has no quit command; a terminated engine ends at once, a hung one is killed.
constexpr int kQuitMs = 2000;
// An engine that fails within this time of its start cannot show help at all.
constexpr qint64 kFailedStartMs = 1000;
// Wide enough that the pages' lines do not break inside words beside the contents pane.
constexpr QSize kWindowSize(960, 660);

QByteArray commandFor(const HelpRequest& request) {
    switch (request.command) {
        case THelpCommand::Finder:
            return "show contents";
        case THelpCommand::Key:
            return "show index";
        case THelpCommand::Context:
            return "activateIdentifier " + QByteArray::number(request.data);
        case THelpCommand::Quit:
            break;
    }
    return {};
}

// What identifies the collection a cached copy was made from.
QByteArray sourceSignature(const QFileInfo& collection) {
    return collection.absoluteFilePath().toUtf8() + '\n' +
           QByteArray::number(collection.lastModified().toMSecsSinceEpoch()) + '\n' +
           QByteArray::number(collection.size()) + '\n';
}

// The engine's own texts in Japanese like the pages, whatever the user's locale: it chooses its
// translations by the first of the languages named here.
QProcessEnvironment engineEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ja"));
    return environment;
}

// Narrower or shorter, the pages' lines break inside words or the contents pane scrolls.
constexpr QSize kLeastSize(800, 480);

std::int64_t areaOf(const QRect& r) {
    return r.isEmpty() ? 0 : std::int64_t{r.width()} * r.height();
}

// The rectangle of the given size nearest to `near` that lies within `room`.
QRect movedInto(const QRect& room, QSize size, QPoint near) {
    return {std::clamp(near.x(), room.left(), room.left() + room.width() - size.width()),
            std::clamp(near.y(), room.top(), room.top() + room.height() - size.height()),
            size.width(), size.height()};
}

void showWarning(const QString& text) {
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("ヘルプ"), text);
}

}  // namespace

QRect TAssistantHelp::placeBeside(QSize wanted, QSize least, const QRect& keep,
                                  const QRect& screen) {
    wanted = wanted.boundedTo(screen.size());
    QRect centred({}, wanted);
    centred.moveCenter(screen.center());
    if (!centred.intersects(keep)) return centred;
    // The free area right of, left of, below and above the window to keep in sight.
    const QRect rooms[] = {
        QRect(QPoint(keep.right() + 1, screen.top()), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(keep.left() - 1, screen.bottom())),
        QRect(QPoint(screen.left(), keep.bottom() + 1), screen.bottomRight()),
        QRect(screen.topLeft(), QPoint(screen.right(), keep.top() - 1)),
    };
    std::optional<QRect> best;
    for (const QRect& room : rooms) {
        const QRect free = room.intersected(screen);
        if (free.width() < least.width() || free.height() < least.height()) continue;
        const QRect place = movedInto(free, wanted.boundedTo(free.size()), centred.topLeft());
        if (!best || areaOf(place) > areaOf(*best)) best = place;
    }
    if (best) return *best;
    // No room beside it: full size, against each of its sides in turn, kept on the screen.
    for (const QRect& room : rooms) {
        QPoint near = centred.topLeft();
        if (room.left() > keep.left()) near.setX(keep.right() + 1);
        if (room.right() < keep.right()) near.setX(keep.left() - wanted.width());
        if (room.top() > keep.top()) near.setY(keep.bottom() + 1);
        if (room.bottom() < keep.bottom()) near.setY(keep.top() - wanted.height());
        const QRect place = movedInto(screen, wanted, near);
        if (!best || areaOf(place.intersected(keep)) < areaOf(best->intersected(keep)))
            best = place;
    }
    return *best;
}

// Qt's -geometry argument, which the engine's window takes at its first show: the client size
// and the frame's place. Given only a size, the window would stand where its own smaller size
// had been centred, partly off the screen.
QString TAssistantHelp::windowGeometry() const {
    InSight strip;
    if (keepInSight_) {
        strip = keepInSight_();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        strip.screen = screen->availableGeometry();
    }
    QRect place({}, kWindowSize);
    if (!strip.screen.isEmpty()) {
        place = placeBeside(kWindowSize.grownBy(strip.frame), kLeastSize.grownBy(strip.frame),
                            strip.outer, strip.screen);
        place.setSize(place.size().shrunkBy(strip.frame));
    }
    return QStringLiteral("%1x%2+%3+%4")
        .arg(place.width())
        .arg(place.height())
        .arg(place.x())
        .arg(place.y());
}

TAssistantHelp::TAssistantHelp() : TAssistantHelp(Options{}) {}

TAssistantHelp::TAssistantHelp(Options options) : options_(std::move(options)) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(
        &process_, &QProcess::finished, &process_, [this](int code, QProcess::ExitStatus status) {
            // An engine that was asked to quit, or failed late, says nothing.
            const bool atOnce = started_.isValid() && started_.elapsed() < kFailedStartMs;
            started_.invalidate();
            if (atOnce && (status == QProcess::CrashExit || code != 0))
                tell(missingProgramText(options_.program));
        });
}

TAssistantHelp::~TAssistantHelp() { quit(); }

QString TAssistantHelp::defaultProgram() {
    return QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/assistant");
}

QString TAssistantHelp::missingFileText(const QString& file) {
    return QStringLiteral("ヘルプ ファイル %1 が見つかりません。")
        .arg(QDir::toNativeSeparators(file));
}

QString TAssistantHelp::missingProgramText(const QString& program) {
    return QStringLiteral("ヘルプを表示するプログラム %1 が見つかりません。")
        .arg(QDir::toNativeSeparators(program));
}

void TAssistantHelp::send(const HelpRequest& request) {
    if (request.command == THelpCommand::Quit) {
        quit();
        return;
    }
    const QByteArray command = commandFor(request);
    if (command.isEmpty() || !showCollection(request.file)) return;
    process_.write(command + '\n');
}

bool TAssistantHelp::showCollection(const std::string& file) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(file));
    const QString path = files_.path(file);
    const QFileInfo info(path);
    if (file.empty() || !info.isFile()) {
        tell(missingFileText(name));
        return false;
    }
    // Resolved, the descriptor's path would turn back into the name Qt cannot hold.
    const QString collection = path == name ? info.canonicalFilePath() : info.absoluteFilePath();
    if (running() && collection == collection_) return true;
    quit();

    const QFileInfo program(options_.program);
    if (!program.isFile() || !program.isExecutable()) {
        tell(missingProgramText(options_.program));
        return false;
    }
    // A corrupt collection would open an empty engine window: only one that Qt Help can read
    // and that holds some documentation is handed to the engine.
    if (!helpCollectionOpens(collection)) {
        tell(missingFileText(name));
        return false;
    }
    dropStaleCache(collection);
    process_.setProcessEnvironment(engineEnvironment());
    process_.start(options_.program, {QStringLiteral("-geometry"), windowGeometry(),
                                      QStringLiteral("-collectionFile"), collection,
                                      QStringLiteral("-enableRemoteControl")});
    if (!process_.waitForStarted(kStartMs)) {
        tell(missingProgramText(options_.program));
        return false;
    }
    started_.start();
    collection_ = collection;
    return true;
}

QString TAssistantHelp::cachedCollectionPath(const QString& collection) const {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return {};
    return data + '/' + options_.cacheDirectory + '/' + QFileInfo(collection).fileName();
}

// The engine works on a copy of the collection under the user's data folder, one per file
// name, and keeps using it while it exists. A copy made from another folder's collection
// (another build, a moved program) points at help that may be gone, and the engine then
// shows empty pages; help rebuilt within a second can go unnoticed. So the copy is removed
// unless it was made from this very collection as it is now.
void TAssistantHelp::dropStaleCache(const QString& collection) const {
    const QString cached = cachedCollectionPath(collection);
    if (cached.isEmpty()) return;
    QFile marker(cached + QStringLiteral(".source"));
    const QByteArray signature = sourceSignature(QFileInfo(collection));
    if (marker.open(QIODevice::ReadOnly) && marker.readAll() == signature &&
        QFileInfo::exists(cached))
        return;
    marker.close();

    QFile::remove(cached);
    // The engine's search index of that copy lies beside it, named after it.
    const QFileInfo cachedInfo(cached);
    QString indexName = cachedInfo.fileName();
    if (indexName.endsWith(QStringLiteral(".qhc"))) indexName.chop(4);
    QDir(cachedInfo.absolutePath() + QStringLiteral("/.") + indexName).removeRecursively();

    QDir().mkpath(cachedInfo.absolutePath());
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) marker.write(signature);
}

void TAssistantHelp::quit() {
    started_.invalidate();
    if (!running()) return;
    process_.terminate();
    if (!process_.waitForFinished(kQuitMs)) {
        process_.kill();
        process_.waitForFinished(kQuitMs);
    }
}

void TAssistantHelp::tell(const QString& text) const {
    if (options_.notify)
        options_.notify(text);
    else
        showWarning(text);
}

}  // namespace platform
