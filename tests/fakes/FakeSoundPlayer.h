/*
 * Records play requests for tests, pairing file and count by index.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/Sound.h"

class FakeSoundPlayer : public platform::ISoundPlayer {
public:
    using platform::ISoundPlayer::play;
    void play(const std::string& soundFile, int times) override {
        played.push_back(soundFile);
        // The parameter hides the member, so the vector needs this-> here.
        this->times.push_back(times);
    }
    std::vector<std::string> played;
    std::vector<int> times;  // of each play, in the same order
};
