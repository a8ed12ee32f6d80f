#pragma once

#include <vector>

#include "ui/Help.h"

// Records every request that reaches the help engine, in order.
struct FakeHelpEngine : ui::IHelpEngine {
    std::vector<ui::HelpRequest> requests;

    void send(const ui::HelpRequest& request) override { requests.push_back(request); }
};
