#pragma once

#include <cstdint>
#include <string>

namespace platform {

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

// The system's help engine, a program that runs beside this one.
class IHelpEngine {
public:
    virtual ~IHelpEngine() = default;
    virtual void send(const HelpRequest& request) = 0;
};

}  // namespace platform
