#include "platform/SoundPlayer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/ReachableFiles.h"
#include "settings/Utf8Path.h"

// Present in a build with the leak sanitizer only.
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

namespace platform {

namespace {
void endBeforeSoundCleanUpAtExit();
}  // namespace

// What the player and its sound thread share; the thread may outlive the player.
struct SoundLink {
    // The start the player still waits for; the sound thread drops any other.
    std::atomic<unsigned> wanted{0};

    void tell(unsigned generation, SoundPlayer::Answer answer) {
        const std::lock_guard lock(mutex);
        if (deliver) deliver(generation, answer);
    }

    std::mutex mutex;
    // Hands an answer to the player's thread; emptied when the player goes.
    std::function<void(unsigned, SoundPlayer::Answer)> deliver;
};

// Owns the sound effect, on the sound thread.
class SoundWorker final : public QObject {
public:
    SoundWorker(SoundEffectFactory factory, std::shared_ptr<SoundLink> link)
        : factory_(factory), link_(std::move(link)) {}

    void play(unsigned generation, const std::string& file) {
        using Answer = SoundPlayer::Answer;
        // Plays that waited here while the server hung are stale by now.
        if (link_->wanted != generation) return link_->tell(generation, Answer::Dropped);
        if (!effect_) {
            effect_.reset(factory_());
            endBeforeSoundCleanUpAtExit();
            if (!effect_) return link_->tell(generation, Answer::NoOutput);
            effect_->onError = [this] {
                // Told after the start it belongs to, which the effect may still be inside.
                QMetaObject::invokeMethod(
                    this, [this, failed = current_] { link_->tell(failed, Answer::Failed); },
                    Qt::QueuedConnection);
            };
            effect_->onEnded = [this] { link_->tell(current_, Answer::Ended); };
            // Told after play() has returned, so about the latest start.
            effect_->onOutput = [this](bool playing) {
                if (!outputOpened_) {
                    outputOpened_ = true;
                    endBeforeSoundCleanUpAtExit();  // after what Qt makes for its output
                }
                if (!playing) link_->tell(current_, Answer::NoOutput);
            };
        }
        current_ = generation;
        effect_->play(files_.path(file));
        if (link_->wanted != generation) {
            // The player gave up on it meanwhile and has beeped instead.
            effect_->stop();
            return link_->tell(generation, Answer::Dropped);
        }
        link_->tell(generation, Answer::Started);
        // Qt's own work after a start (dropping the old output, opening the new one) blocks too
        // when the server hangs: only a thread still running a moment later has really started.
        QTimer::singleShot(kSettleMs, this,
                           [this, generation] { link_->tell(generation, Answer::Settled); });
        QTimer::singleShot(loadingLimitMs(file), this, [this, generation] {
            if (current_ == generation && effect_ && effect_->isLoading())
                link_->tell(generation, Answer::Failed);
        });
    }

    void stop() {
        if (effect_ && effect_->isPlaying()) effect_->stop();
    }

    // Destroys the effect while the thread still runs its event loop, which Qt's own deferred
    // clean-up of the effect needs, then ends the thread.
    void end() {
        effect_.reset();
        thread()->quit();
    }

private:
    static constexpr int kSettleMs = 300;

    static int loadingLimitMs(const std::string& file) {
        std::error_code error;
        // Past 4 GB a file holds nothing the effect plays: the data it has ends before.
        const std::uintmax_t bytes = std::min<std::uintmax_t>(
            std::filesystem::file_size(settings::pathFromUtf8(file), error), 0xFFFF'FFFF);
        const std::uintmax_t megabytes = error ? 0 : bytes / 1'000'000;
        return SoundPlayer::kLoadingLimitMs +
               static_cast<int>(megabytes) * SoundPlayer::kLoadingMsPerMegabyte;
    }

    SoundEffectFactory factory_;
    std::shared_ptr<SoundLink> link_;
    // Files in folders whose names Qt cannot hold, reached while the effect may read them.
    ReachableFiles files_;
    std::unique_ptr<ISoundEffect> effect_;
    unsigned current_ = 0;
    bool outputOpened_ = false;
};

namespace {

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(settings::pathFromUtf8(path), error);
}

// A non-blocking connect to a local socket answers at once: accepted, refused or missing.
bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EAGAIN;  // a full backlog: the server is there, only busy
    ::close(fd);
    return answers;
}

bool soundServerAnswers() {
    const auto sockets = pulseServerSockets(pulseEnvironmentFromProcess());
    if (!sockets) return true;
    return std::any_of(sockets->begin(), sockets->end(), socketAnswers);
}

// The end of a process that has used Qt Multimedia, by whichever way it ends: main's return, or
// Qt's own exit when the X server goes. Qt Multimedia's clean-up at exit disconnects from the
// sound server without libpulse's lock while libpulse's thread still runs, which now and then
// aborts the process inside libpulse; and it frees the libpulse lock that a sound thread blocked
// in the server for good waits on, which aborts it too. So the process ends here, before that
// clean-up, with the status it was ending with: the program's own ending, its save included, is
// done by then. The leak check that a sanitized build would run at the very end runs now.
void endBeforeSoundCleanUp(int status, void*) {
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Handlers run in the reverse order of their registration: this one goes in once Qt Multimedia
// has made what its clean-up would undo, so that it runs first.
void endBeforeSoundCleanUpAtExit() { ::on_exit(endBeforeSoundCleanUp, nullptr); }

}  // namespace

SoundPlayer::SoundPlayer(const std::string& exePath)
    : folders_(foldersFromEnvironment(exePath)), link_(std::make_shared<SoundLink>()) {
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(kStartTimeoutMs);
    QObject::connect(&startTimer_, &QTimer::timeout, &context_, [this] { startTimedOut(); });
    repeatTimer_.setSingleShot(true);
    QObject::connect(&repeatTimer_, &QTimer::timeout, &context_, [this] { repeat(); });
}

SoundPlayer::~SoundPlayer() {
    {
        const std::lock_guard lock(link_->mutex);
        link_->deliver = nullptr;
    }
    link_->wanted = 0;
    if (!thread_) return;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->end(); }, Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kExitTimeoutMs))) return;
    // Blocked in a sound server that does not answer, which may never return: the thread is left
    // running to the end of the process. Kept reachable from here, it and the effect it holds are
    // not reported as leaks. Handlers registered now run before those registered earlier.
    static auto* const abandoned = new std::vector<std::unique_ptr<QThread>>;
    if (abandoned->empty()) endBeforeSoundCleanUpAtExit();
    abandoned->push_back(std::move(thread_));
}

void SoundPlayer::play(const std::string& soundFile, int times) {
    repeatTimer_.stop();
    repeatsLeft_ = std::max(times, 1) - 1;
    const std::string file = resolveSoundFile(soundFile, folders_, isFile);
    if (!file.empty() && isRiffWave(file)) {
        start(file, false);
    } else {
        start(defaultSound(), true);
    }
}

std::string SoundPlayer::defaultSound() const {
    const std::string file = resolveSoundFile("default.wav", folders_, isFile);
    return !file.empty() && isRiffWave(file) ? file : std::string();
}

void SoundPlayer::start(const std::string& file, bool isFallback) {
    ++generation_;
    if (file.empty() || stuck_ || !soundThreadReady()) {
        beep();
        return;
    }
    playingFallback_ = isFallback;
    starting_ = file;
    beeped_ = false;
    waiting_ = true;
    link_->wanted = generation_;
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, generation = generation_, file] { worker->play(generation, file); },
        Qt::QueuedConnection);
    startTimer_.start();
}

void SoundPlayer::beep() {
    ++generation_;  // what the sound thread may still say about an earlier start is moot
    waiting_ = false;
    startTimer_.stop();
    link_->wanted = 0;
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [worker = worker_] { worker->stop(); }, Qt::QueuedConnection);
    QApplication::beep();
    if (onPlay) onPlay("beep");
    beeped_ = true;
    if (repeatsLeft_ > 0) repeatTimer_.start(kBeepRepeatMs);
}

bool SoundPlayer::soundThreadReady() {
    // Qt looks for the sound server once, when first asked, and never again after it found
    // none; an effect made then stays silent and aborts the process at exit. So Qt is asked only
    // once our own probe finds a server, and the probe runs on every play so that a server that
    // has gone away gives a beep rather than silence.
    if (!soundServerAnswers()) return false;
    if (thread_) return true;
    const SoundEffectFactory factory = loadSoundEffectModule();
    if (!factory) return false;
    link_->deliver = [this](unsigned generation, Answer answer) {
        QMetaObject::invokeMethod(
            &context_, [this, generation, answer] { answered(generation, answer); },
            Qt::QueuedConnection);
    };
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("sound"));
    worker_ = new SoundWorker(factory, link_);
    worker_->moveToThread(thread_.get());
    // The effect is made, used and destroyed on the sound thread; so is the worker.
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    return true;
}

void SoundPlayer::answered(unsigned generation, Answer answer) {
    stuck_ = false;
    if (generation != generation_) return;  // a newer play has taken over
    switch (answer) {
        case Answer::Started:
            if (onPlay) onPlay(starting_);
            return;
        case Answer::Settled:
            waiting_ = false;
            startTimer_.stop();
            return;
        case Answer::NoOutput:
            beep();
            return;
        case Answer::Failed:
            if (playingFallback_) {
                beep();
            } else {
                start(defaultSound(), true);
            }
            return;
        case Answer::Dropped:
            return;
        case Answer::Ended:
            // A sound shorter than the settling time has ended before it.
            waiting_ = false;
            startTimer_.stop();
            if (repeatsLeft_ > 0) repeatTimer_.start(kRepeatGapMs);
            return;
    }
}

void SoundPlayer::startTimedOut() {
    if (!waiting_) return;
    stuck_ = true;
    beep();
}

void SoundPlayer::repeat() {
    --repeatsLeft_;
    // The file of the latest start, which is the default sound once the chosen one has failed.
    if (beeped_) {
        beep();
    } else {
        start(starting_, playingFallback_);
    }
}

}  // namespace platform
