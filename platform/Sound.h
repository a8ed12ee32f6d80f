#pragma once

#include <string>

namespace platform {

// Plays the alarm sound. play() returns at once; a newer play cuts off the sound still playing,
// and the repeats still to come.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    void play(const std::string& soundFile) { play(soundFile, 1); }
    // Plays it `times` times, each play after the one before has ended and a short gap.
    virtual void play(const std::string& soundFile, int times) = 0;
};

}  // namespace platform
