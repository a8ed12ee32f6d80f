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
        // The effect ignores the source it already has: without the empty one in between, a
        // file that failed before would fail again without saying so.
        effect_.setSource(QUrl());
        effect_.setSource(QUrl::fromLocalFile(file));
        effect_.play();
    }

    void stop() override { effect_.stop(); }
    bool isPlaying() const override { return effect_.isPlaying(); }
    bool isLoading() const override { return effect_.status() == QSoundEffect::Loading; }

private:
    QSoundEffect effect_;
    bool started_ = false;  // the latest play has begun to sound
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::ISoundEffect*
tocalet_create_sound_effect() {
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return new QtSoundEffect;
}
