#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "fakes/FakeClock.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTickTimer.h"
#include "ui/Unit1.h"

// The real main window with a fake clock and ticks the test delivers. The executable path
// lies in a fresh temporary folder, so files beside it belong to this test alone.
class Form1Fixture : public ::testing::Test {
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

    QString exePath() const { return dir.filePath(QStringLiteral("Tocalet")); }

    void writeSettings(const QByteArray& bytes) {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readSettings() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("Tocalet.ini")); }

    // One tick, delivered the given milliseconds after the previous event.
    void tickAfter(double ms) {
        clock.advanceMs(ms);
        timer.fire();
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeTickTimer timer;
    FakeSoundPlayer sound;
    std::string separator = ":";
    ui::TProgramState state;
    std::unique_ptr<ui::TForm1> form;
};
