#pragma once

#include <cstdint>
#include <string>

#include "platform/HelpEngine.h"

namespace ui {

using platform::HelpRequest;
using platform::IHelpEngine;
using platform::THelpCommand;

// The application's help file setting and its help command.
class THelp {
public:
    explicit THelp(IHelpEngine& engine) : engine_(engine) {}

    // Empty until the first request; each request sets it first.
    std::string HelpFile;

    // Hands the command to the engine with the help file, or with none to quit.
    void HelpCommand(THelpCommand command, std::uint32_t data);

private:
    IHelpEngine& engine_;
};

}  // namespace ui
