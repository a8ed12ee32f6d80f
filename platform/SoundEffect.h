#pragma once

#include <QString>
#include <functional>

namespace platform {

// The one part of the sound player that needs Qt Multimedia. It lives in a module of its own,
// loaded at the first sound: Qt Multimedia and the sound-server libraries under it would
// otherwise be loaded, and their start-up code run, at every program start. Any of its calls may
// block for as long as the sound server does not answer, so the player makes and uses it on a
// thread of its own.
class ISoundEffect {
public:
    virtual ~ISoundEffect() = default;
    // Plays the file, named as Qt opens it, from its start, cutting off what is still playing.
    virtual void play(const QString& file) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Still reading the file last given to play().
    virtual bool isLoading() const = 0;
    // Called, on the effect's thread, when the file last given to play() cannot be played.
    std::function<void()> onError;
    // Called, on the effect's thread, when the file last given to play() has played to its end
    // or been stopped; never for a play that did not start.
    std::function<void()> onEnded;
    // Called, on the effect's thread and after play() has returned, once the audio output has
    // been asked to play the sound that play() started: with false when it refused it, so that
    // nothing sounds.
    std::function<void(bool playing)> onOutput;
};

// The module's entry point: a sound effect for the default audio output, or null when there
// is no audio output. The effect belongs to the thread that calls it.
using SoundEffectFactory = ISoundEffect* (*)();
inline constexpr char kSoundEffectFactory[] = "tocalet_create_sound_effect";

// Loads the module once, from beside the running executable or from its installed place, and
// gives its entry point. Null when the module cannot be loaded; why is written once to the
// standard error stream. Loading asks nothing of the sound server.
SoundEffectFactory loadSoundEffectModule();

}  // namespace platform
