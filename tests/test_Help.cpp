#include <gtest/gtest.h>

#include "fakes/FakeHelpEngine.h"
#include "ui/Help.h"

namespace {

using ui::THelpCommand;

constexpr quintptr kMainWindow = 0x2a0001;
constexpr char kHelpFile[] = "/opt/tocalet/Tocalet.hlp";

TEST(Help, EachRequestReachesTheEngineAsItsRowSays) {
    const struct {
        const char* name;
        THelpCommand command;
        std::uint32_t data;
        std::uint32_t value;  // the engine's command value
        quintptr window;
        const char* file;
    } cases[] = {
        {"contents: the main window and the help file", THelpCommand::Finder, 0, 0x000B,
         kMainWindow, kHelpFile},
        {"keyword search: the main window and the help file", THelpCommand::Key, 0, 0x0101,
         kMainWindow, kHelpFile},
        {"options topic: no window", THelpCommand::Context, 9, 0x0001, 0, kHelpFile},
        {"quit: no window and no file", THelpCommand::Quit, 0, 0x0002, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelpEngine engine;
        ui::THelp help(engine);
        help.HelpFile = kHelpFile;
        help.HelpCommand(c.command, c.data, kMainWindow);
        ASSERT_EQ(engine.requests.size(), 1u);
        const ui::HelpRequest& r = engine.requests.front();
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(static_cast<std::uint32_t>(r.command), c.value);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.window, c.window);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(help.HelpFile, kHelpFile) << "the request leaves the setting alone";
    }
}

TEST(Help, DataAndTheCurrentSettingPassAsGiven) {
    FakeHelpEngine engine;
    ui::THelp help(engine);
    EXPECT_EQ(help.HelpFile, "") << "empty until the first request sets it";

    help.HelpCommand(THelpCommand::Finder, 0, kMainWindow);
    help.HelpFile = "/a/one.hlp";
    help.HelpCommand(THelpCommand::Context, 42, kMainWindow);
    help.HelpFile = "/b/two.hlp";
    help.HelpCommand(THelpCommand::Key, 7, 0x99);
    help.HelpCommand(THelpCommand::Quit, 3, kMainWindow);

    ASSERT_EQ(engine.requests.size(), 4u);
    EXPECT_EQ(engine.requests[0].file, "");
    EXPECT_EQ(engine.requests[1].data, 42u);
    EXPECT_EQ(engine.requests[1].file, "/a/one.hlp");
    EXPECT_EQ(engine.requests[2].data, 7u);
    EXPECT_EQ(engine.requests[2].window, 0x99u);
    EXPECT_EQ(engine.requests[2].file, "/b/two.hlp");
    EXPECT_EQ(engine.requests[3].data, 3u);
    EXPECT_EQ(engine.requests[3].file, "");
    EXPECT_EQ(help.HelpFile, "/b/two.hlp");
}

}  // namespace
