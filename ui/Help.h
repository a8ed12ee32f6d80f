#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/HelpEngine.h"

namespace ui {

using platform::HelpRequest;
using platform::IHelpEngine;
using platform::THelpCommand;

// The application's help file setting and its help command. Given the program's path, it finds
// its own file (beside the program, else the installed copy) at each request, so a file put in
// place while the program runs is found; without one, it sends the file it is given.
class THelp {
public:
    explicit THelp(IHelpEngine& engine, std::string exePath = {})
        : engine_(engine), exePath_(std::move(exePath)) {}

    // Empty until the first request; each request with a program path sets it first.
    std::string HelpFile;

    // Hands the command to the engine with the help file, or with none to quit.
    void HelpCommand(THelpCommand command, std::uint32_t data);

private:
    IHelpEngine& engine_;
    std::string exePath_;
};

}  // namespace ui
