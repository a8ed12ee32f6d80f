/*
 * Checks how help requests are handed on to the engine, with a fake engine that keeps the requests
 * it receives. The help object combines a command and its data with the help file set at that
 * moment. A quit request goes out without a file, and no request changes the setting.
 */
#include <gtest/gtest.h>

#include "fakes/FakeHelpEngine.h"
#include "ui/Help.h"

namespace {

using ui::THelpCommand;

constexpr char kHelpFile[] = "/opt/tocalet/Tocalet.hlp";

TEST(Help, EachRequestReachesTheEngineAsItsRowSays) {
    const struct {
        const char* name;
        THelpCommand command;
        std::uint32_t data;
        const char* file;
    } cases[] = {
        {"contents: the help file", THelpCommand::Finder, 0, kHelpFile},
        {"keyword search: the help file", THelpCommand::Key, 0, kHelpFile},
        {"options topic: the help file", THelpCommand::Context, 9, kHelpFile},
        {"quit: no file", THelpCommand::Quit, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelpEngine engine;
        ui::THelp help(engine);
        help.HelpFile = kHelpFile;
        help.HelpCommand(c.command, c.data);
        // Fatal on a mismatch, because front() on an empty list is undefined.
        ASSERT_EQ(engine.requests.size(), 1u);
        const ui::HelpRequest& r = engine.requests.front();
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(help.HelpFile, kHelpFile) << "the request leaves the setting alone";
    }
}

// The file is looked up at each request, not once: changing it between requests gives an empty
// name, then one.hlp, then two.hlp. The quit request still carries its data, 3, but an empty file
// name, although two.hlp remains set.
TEST(Help, DataAndTheCurrentSettingPassAsGiven) {
    FakeHelpEngine engine;
    ui::THelp help(engine);
    EXPECT_EQ(help.HelpFile, "") << "empty until the first request sets it";

    help.HelpCommand(THelpCommand::Finder, 0);
    help.HelpFile = "/a/one.hlp";
    help.HelpCommand(THelpCommand::Context, 42);
    help.HelpFile = "/b/two.hlp";
    help.HelpCommand(THelpCommand::Key, 7);
    help.HelpCommand(THelpCommand::Quit, 3);

    ASSERT_EQ(engine.requests.size(), 4u);
    EXPECT_EQ(engine.requests[0].file, "");
    EXPECT_EQ(engine.requests[1].data, 42u);
    EXPECT_EQ(engine.requests[1].file, "/a/one.hlp");
    EXPECT_EQ(engine.requests[2].data, 7u);
    EXPECT_EQ(engine.requests[2].file, "/b/two.hlp");
    EXPECT_EQ(engine.requests[3].data, 3u);
    EXPECT_EQ(engine.requests[3].file, "");
    EXPECT_EQ(help.HelpFile, "/b/two.hlp");
}

}  // namespace
