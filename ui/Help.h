#pragma once

#include <cstdint>
#include <string>

namespace ui {

// The four requests the program makes of the help engine.
enum class THelpCommand {
    Context,  // show the topic with a context number
    Quit,     // shut the engine down
    Finder,   // contents and index
    Key,      // keyword search
};

// One request as it reaches the engine.
struct HelpRequest {
    THelpCommand command;
    std::uint32_t data;
    std::string file;
};

class IHelpEngine {
public:
    virtual ~IHelpEngine() = default;
    virtual void send(const HelpRequest& request) = 0;
};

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
