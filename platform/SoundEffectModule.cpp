// Built as the module tocalet-sound.so: the only code that links Qt Multimedia.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include "platform/SoundEffect.h"

namespace {

class QtSoundEffect final : public platform::ISoundEffect {
public:
    QtSoundEffect() {
        QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_, [this] {
            if (effect_.status() == QSoundEffect::Error && onError) onError();
            // A loaded sound starts on its output now.
            if (effect_.status() == QSoundEffect::Ready) checkOutput();
        });
        QObject::connect(&effect_, &QSoundEffect::playingChanged, &effect_, [this] {
            if (effect_.isPlaying()) {
                started_ = true;
            } else if (started_) {
                started_ = false;
                if (onEnded) onEnded();
            }
        });
    }

    // The effect stops as it goes, which is no end of a play to tell.
    ~QtSoundEffect() override { QObject::disconnect(&effect_, nullptr, &effect_, nullptr); }

    void play(const QString& file) override {
        // The sound cut off below ended for a play that has been replaced.
        started_ = false;
        ++plays_;
        // The effect ignores the source it already has: without the empty one in between, a
        // file that failed before would fail again without saying so.
        effect_.setSource(QUrl());
        effect_.setSource(QUrl::fromLocalFile(file));
        effect_.play();
        // A sound that Qt still holds loaded has started on its output already.
        checkOutput();
    }

    void stop() override {
        ++plays_;
        effect_.stop();
    }
    bool isPlaying() const override { return effect_.isPlaying(); }
    bool isLoading() const override { return effect_.status() == QSoundEffect::Loading; }

private:
    // After the sound server went away, Qt connects to it again only some seconds later, even
    // when it is back sooner; until then its output refuses to open and says so only by stopping
    // the effect at once, with the whole sound still to play. Looked at once the start has run.
    void checkOutput() {
        QMetaObject::invokeMethod(
            &effect_,
            [this, play = plays_] {
                if (play != plays_ || effect_.status() != QSoundEffect::Ready) return;
                ++plays_;  // told once
                if (onOutput) onOutput(effect_.isPlaying() || effect_.loopsRemaining() == 0);
            },
            Qt::QueuedConnection);
    }

    QSoundEffect effect_;
    bool started_ = false;  // the latest play has begun to sound
    unsigned plays_ = 0;    // counts plays and stops, so that a check on an earlier one is moot
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::ISoundEffect*
tocalet_create_sound_effect() {
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return new QtSoundEffect;
}
