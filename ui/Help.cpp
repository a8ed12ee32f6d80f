#include "ui/Help.h"

#include "platform/SettingsLocation.h"

namespace ui {

void THelp::HelpCommand(THelpCommand command, std::uint32_t data) {
    if (!exePath_.empty()) HelpFile = platform::helpFilePathFor(exePath_);
    engine_.send({command, data, command == THelpCommand::Quit ? std::string() : HelpFile});
}

}  // namespace ui
