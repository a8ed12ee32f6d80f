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
    }

    void play(const QString& file) override {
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
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::ISoundEffect*
tocalet_create_sound_effect() {
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return new QtSoundEffect;
}
