#include "ui/Help.h"

namespace ui {

void THelp::HelpCommand(THelpCommand command, std::uint32_t data, quintptr mainWindow) {
    switch (command) {
        case THelpCommand::Quit:
            engine_.send({command, data, 0, ""});
            return;
        case THelpCommand::Context:
            engine_.send({command, data, 0, HelpFile});
            return;
        case THelpCommand::Finder:
        case THelpCommand::Key:
            break;
    }
    engine_.send({command, data, mainWindow, HelpFile});
}

}  // namespace ui
