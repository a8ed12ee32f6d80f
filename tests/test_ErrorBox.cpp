/*
 * Checks the text put into an error box, and the guard that turns an exception thrown in a handler
 * into such a box, which a probe records.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/ErrorBoxProbe.h"
#include "ui/ErrorBox.h"

namespace {

TEST(StandardErrorText, AppendsAFullStopUnlessTheLastCharacterSortsAtOrBelowIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The full stop is 0x2E. A hyphen (0x2D), a quotation mark (0x22) and a space (0x20) sort
    // below it and stay bare, while a question mark (0x3F) and kana sort above it and gain one.
    const Case cases[] = {
        {"タイマーを取得できません", "タイマーを取得できません."},
        {"done.", "done."},
        {"what?", "what?."},
        {"a-", "a-"},
        {"quote\"", "quote\""},
        {"ends in space ", "ends in space "},
        {"", ""},
        {"emoji 😀", "emoji 😀."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ui::standardErrorText(c.message), QString::fromUtf8(c.shown));
    }
}

TEST(Guarded, ShowsTheErrorAndSkipsTheRestOfTheHandler) {
    ui::setApplicationTitle(QStringLiteral("12:34 - Tocalet"));
    bool restRan = false;
    ErrorBoxProbe probe;
    probe.run([&] {
        ui::guarded([&] {
            throw std::runtime_error("ストリームへの書き込みエラー");
            restRan = true;
        });
    });
    EXPECT_FALSE(restRan);
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.title, QStringLiteral("12:34 - Tocalet"));
    EXPECT_EQ(probe.text, QStringLiteral("ストリームへの書き込みエラー."));
    EXPECT_EQ(probe.icon, QMessageBox::Critical);
}

}  // namespace
