#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/Sound.h"
#include "platform/SoundEffect.h"
#include "platform/SoundLookup.h"

class QThread;

namespace platform {

class SoundWorker;
struct SoundLink;

// Plays sounds through Qt Multimedia (loaded at the first sound) with one sound effect, so that a
// newer play cuts off the sound still playing. A name that cannot be found, or a file that is not a
// WAVE the effect can play, plays the program's own default.wav instead (looked for like a bare
// name); a file that the effect fails to load, or is still loading kLoadingLimitMs after the play,
// does the same, once. Without default.wav, or without a sound server, the application beeps; so
// it does when the audio output refuses a sound, as Qt's does for some seconds after the server
// went away.
//
// The effect lives on a thread of its own, since every call into a sound server that has stopped
// answering blocks: a play that has not got going within kStartTimeoutMs beeps instead, and so
// does every play until that thread answers again. The player itself lives on the UI thread;
// destroy it before the QApplication. Its destructor waits at most kExitTimeoutMs for the sound
// thread; one still blocked then is left to the end of the process, which then ends before Qt
// Multimedia's own clean-up (that would abort it).
//
// A play of several times starts each repeat kRepeatGapMs after the sound thread tells that the
// one before has ended; a repeat is a play like the first, with its own fallbacks. Once a play
// has beeped instead, its repeats beep too, kBeepRepeatMs apart, since a beep tells no end.
class SoundPlayer final : public ISoundPlayer {
public:
    static constexpr int kStartTimeoutMs = 2000;
    // Long enough to hear separate bells, short enough to hear them as one signal.
    static constexpr int kRepeatGapMs = 300;
    static constexpr int kBeepRepeatMs = 600;
    // An effect still loading kLoadingLimitMs after a play was asked for, plus
    // kLoadingMsPerMegabyte for every million bytes of the file, counts as one that failed to load:
    // Qt's decoder stalls without an error on some files that pass the header check. Qt loads the
    // whole file before it plays; the allowance is for a slow disk on a busy machine.
    static constexpr int kLoadingLimitMs = 5000;
    static constexpr int kLoadingMsPerMegabyte = 50;
    static constexpr int kExitTimeoutMs = 2000;

    explicit SoundPlayer(const std::string& exePath);
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    using ISoundPlayer::play;
    void play(const std::string& soundFile, int times) override;

    // Called with each file handed to the sound effect, or "beep" (which may follow a file that
    // did not get going); lets tests see what sounded.
    std::function<void(const std::string& played)> onPlay;

    // What the sound thread tells of a start.
    enum class Answer { Started, Settled, NoOutput, Failed, Dropped, Ended };

private:
    std::string defaultSound() const;
    void start(const std::string& file, bool isFallback);
    void beep();
    bool soundThreadReady();
    void answered(unsigned generation, Answer answer);
    void startTimedOut();
    void repeat();

    SoundFolders folders_;
    QObject context_;  // receives the sound thread's answers: they go with the player
    QTimer startTimer_;
    QTimer repeatTimer_;
    std::shared_ptr<SoundLink> link_;
    std::unique_ptr<QThread> thread_;
    SoundWorker* worker_ = nullptr;  // lives on thread_, which deletes it as it ends
    unsigned generation_ = 0;  // counts starts, so that late answers about old ones are ignored
    std::string starting_;     // the file of the latest start
    bool waiting_ = false;     // for the latest start to settle
    bool stuck_ = false;       // a start timed out, and the sound thread has not answered since
    bool playingFallback_ = false;
    int repeatsLeft_ = 0;  // of the latest play
    bool beeped_ = false;  // the latest start beeped instead
};

}  // namespace platform
