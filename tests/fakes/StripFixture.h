#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fakes/FakeClock.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTickTimer.h"
#include "support/SettingsFiles.h"
#include "ui/Colors.h"
#include "ui/StripModel.h"
#include "ui/StripWindow.h"

// The real model and strip window with a fake clock and ticks the test delivers. The executable
// path lies in a fresh temporary folder, so files beside it belong to this test alone.
class StripFixture : public ::testing::Test, public support::ProgramFolder {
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

    ui::StripWindow& create() {
        // The old model lets go of the timer as it goes, so it goes before the new one takes it.
        form.reset();
        model.reset();
        model = std::make_unique<ui::StripModel>(services(), state);
        form = std::make_unique<ui::StripWindow>(*model, services());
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
    std::unique_ptr<ui::StripModel> model;
    // Declared after the model, so that it goes first.
    std::unique_ptr<ui::StripWindow> form;
};
