#pragma once

#include <string>
#include <vector>

#include "platform/Sound.h"

class FakeSoundPlayer : public platform::ISoundPlayer {
public:
    void play(const std::string& soundFile) override { played.push_back(soundFile); }
    std::vector<std::string> played;
};
