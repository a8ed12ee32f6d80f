#pragma once

#include <QtGlobal>
#include <cstdint>
#include <string>

namespace ui {

// The four requests the program makes of the help engine, with the engine's command values.
enum class THelpCommand : std::uint32_t {
    Context = 0x0001,  // show the topic with a context number
    Quit = 0x0002,     // shut the engine down
    Finder = 0x000B,   // contents and index
    Key = 0x0101,      // keyword search
};

// One request as it reaches the engine: the window it is made for (0 for none) and the file.
struct HelpRequest {
    THelpCommand command;
    std::uint32_t data;
    quintptr window;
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

    // Hands the command to the engine as each request needs it: contents and keyword search
    // for the given main window, the context topic for no window, quit with no file.
    void HelpCommand(THelpCommand command, std::uint32_t data, quintptr mainWindow);

private:
    IHelpEngine& engine_;
};

}  // namespace ui
