/*
 * Passes help commands to the engine, with HelpFile except for Quit.
 */
#include "ui/Help.h"

namespace ui {

void THelp::HelpCommand(THelpCommand command, std::uint32_t data) {
    engine_.send({command, data, command == THelpCommand::Quit ? std::string() : HelpFile});
}

}  // namespace ui
