#pragma once

#include <string>

namespace platform {

// Plays the alarm sound. play() returns at once; a newer play cuts off the sound still playing.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void play(const std::string& soundFile) = 0;
};

}  // namespace platform
