#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fakes/FakeClock.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTickTimer.h"
#include "support/SettingsFiles.h"
#include "ui/Unit1.h"

// The real main window with a fake clock and ticks the test delivers. The executable path
// lies in a fresh temporary folder, so files beside it belong to this test alone.
class Form1Fixture : public ::testing::Test, public support::ProgramFolder {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    ui::TServices services() {
        ui::TServices s;
        s.clock = &clock;
        s.timer = &timer;
        s.exePath = exePath().toStdString();
        s.regionalTimeSeparator = [this] { return separator; };
        s.sound = &sound;
        return s;
    }

    ui::TForm1& create() {
        form = std::make_unique<ui::TForm1>(services(), state);
        form->show();
        return *form;
    }

    // One tick, delivered the given milliseconds after the previous event.
    void tickAfter(double ms) {
        clock.advanceMs(ms);
        timer.fire();
    }

    FakeClock clock;
    FakeTickTimer timer;
    FakeSoundPlayer sound;
    std::string separator = ":";
    ui::TProgramState state;
    std::unique_ptr<ui::TForm1> form;
};
