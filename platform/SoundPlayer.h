#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "platform/Sound.h"
#include "platform/SoundEffect.h"
#include "platform/SoundLookup.h"

namespace platform {

// Plays sounds through Qt Multimedia (loaded at the first sound) with one sound effect, so that a
// newer play cuts off the sound still playing. A name that cannot be found, or a file that is not a
// WAVE the effect can load, plays the program's own default.wav instead (looked for like a bare
// name); a file that the effect fails to decode does the same, once. Without default.wav, or
// without a sound server, the application beeps. Lives on the UI thread; destroy it before the
// QApplication.
class SoundPlayer final : public ISoundPlayer {
public:
    explicit SoundPlayer(const std::string& exePath);
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void play(const std::string& soundFile) override;

    // Called with each file handed to the sound effect, or "beep"; lets tests see what sounded.
    std::function<void(const std::string& played)> onPlay;

private:
    std::string defaultSound() const;
    void start(const std::string& file, bool isFallback);
    void beep();
    bool audioOutputReady();
    void effectFailed();

    SoundFolders folders_;
    std::unique_ptr<ISoundEffect> effect_;
    QObject context_;          // for the calls left to the event loop: they go with the player
    unsigned generation_ = 0;  // counts starts, so a late failure report of an old one is ignored
    bool playingFallback_ = false;
};

}  // namespace platform
