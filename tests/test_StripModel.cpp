#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include "fakes/FakeClock.h"
#include "fakes/FakeSoundPlayer.h"
#include "fakes/FakeTickTimer.h"
#include "support/SettingsFiles.h"
#include "ui/Colors.h"
#include "ui/StripModel.h"

// The model without any window: what a view that connects to it is told, and when.
namespace {

class StripModelTest : public ::testing::Test, public support::ProgramFolder {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    ui::StripModel& create(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) writeSettings(settings);
        ui::TServices s;
        s.clock = &clock;
        s.timer = &timer;
        s.exePath = exePath().toStdString();
        s.sound = &sound;
        model = std::make_unique<ui::StripModel>(s, state);
        model->loadAlarms();
        // Every change signal, in the order it came, with what the model held then.
        for (const auto& [signal, name] :
             std::initializer_list<std::pair<void (ui::StripModel::*)(), const char*>>{
                 {&ui::StripModel::countChanged, "count"},
                 {&ui::StripModel::barChanged, "bar"},
                 {&ui::StripModel::flashChanged, "flash"},
                 {&ui::StripModel::resetDone, "reset"},
                 {&ui::StripModel::optionsChanged, "options"}}) {
            QObject::connect(model.get(), signal, model.get(),
                             [this, n = QString::fromLatin1(name)] { told << n; });
        }
        QObject::connect(model.get(), &ui::StripModel::runningChanged, model.get(),
                         [this](bool on) { told << (on ? "running" : "stopped"); });
        QObject::connect(model.get(), &ui::StripModel::alarmFired, model.get(),
                         [this](int slot, const QString& text, int bells, bool rings) {
                             told << QStringLiteral("fired %1 %2 %3 %4")
                                         .arg(slot)
                                         .arg(text)
                                         .arg(bells)
                                         .arg(rings);
                         });
        return *model;
    }

    // Ticks every half second until the count reaches the given tick.
    void tickTo(int tick) {
        while (ticks < tick) {
            clock.advanceMs(500);
            ++ticks;
            timer.fire();
        }
    }

    FakeClock clock;
    FakeTickTimer timer;
    FakeSoundPlayer sound;
    ui::TProgramState state;
    std::unique_ptr<ui::StripModel> model;
    QStringList told;
    int ticks = 0;
};

TEST_F(StripModelTest, TellsEachChangeOnceAndAFiringAfterTheStateItLeadsTo) {
    auto& m = create(
        "[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=1\r\nBells=2\r\n\r\n"
        "[Alarm1]\r\nMin=0\r\nSec=4\r\nChk=0\r\n\r\n");
    EXPECT_EQ(m.text(), QStringLiteral("00:00"));
    EXPECT_EQ(m.kind(), ui::StripModel::CountKind::Count);
    EXPECT_EQ(m.lastAlarm(), -1);
    m.startStop();
    EXPECT_EQ(told, QStringList{"running"});
    told.clear();

    // A tick that shows the same second moves only the bar.
    tickTo(1);
    EXPECT_EQ(told, QStringList{"bar"});
    told.clear();
    tickTo(2);
    EXPECT_EQ(told, (QStringList{"count", "bar"}));
    EXPECT_EQ(m.text(), QStringLiteral("00:01"));
    told.clear();

    // At 00:02 slot 0 fires: the view sees the new count, then the bar in the slot's colour,
    // then the firing with the slot's bells, then the flash; the sound rang once, with both.
    QColor barAtFiring;
    QObject::connect(&m, &ui::StripModel::alarmFired, &m, [&] { barAtFiring = m.barColor(); });
    tickTo(4);
    EXPECT_EQ(told, (QStringList{"bar", "count", "bar", "fired 0 00:02 2 1", "flash"}));
    EXPECT_EQ(barAtFiring, ui::bgrColor(core::kSlotColors[0]));
    EXPECT_EQ(m.lastAlarm(), 0);
    EXPECT_EQ(m.lastBells(), 2);
    EXPECT_TRUE(m.flashing());
    ASSERT_EQ(sound.played.size(), 1u);

    // Slot 1 is off: at 00:04 it takes its colour and fires silently.
    told.clear();
    tickTo(8);
    EXPECT_TRUE(told.contains(QStringLiteral("fired 1 00:04 1 0")))
        << told.join(", ").toStdString();
    EXPECT_EQ(sound.played.size(), 1u);

    // Stopped in the middle of the flash, the strip is shown normal at once and the flash stays
    // under way for the next Start.
    told.clear();
    const bool wasInverted = m.inverted();
    m.startStop();
    EXPECT_FALSE(m.inverted());
    EXPECT_TRUE(m.flashing());
    EXPECT_EQ(told, wasInverted ? (QStringList{"stopped", "flash"}) : QStringList{"stopped"});
}

TEST_F(StripModelTest, AResetIsToldBeforeTheCountAndTheBarItEmpties) {
    auto& m = create("[Alarm0]\r\nMin=0\r\nSec=30\r\nChk=0\r\n\r\n");
    m.startStop();
    tickTo(6);
    told.clear();
    m.reset();
    EXPECT_EQ(told, (QStringList{"reset", "count", "bar"}));
    EXPECT_TRUE(m.running());
    EXPECT_EQ(m.text(), QStringLiteral("00:00"));
    EXPECT_EQ(m.barShare(), 0.0);

    // A Reset that changes nothing tells nothing but itself.
    m.startStop();
    told.clear();
    m.reset();
    EXPECT_EQ(told, QStringList{"reset"});
}

// The kind of count follows the remaining-time switch and the last alarm; a switch set to what
// it is already tells nothing.
TEST_F(StripModelTest, TheKindOfCountFollowsTheSwitchAndTheLastAlarm) {
    auto& m = create("[Alarm0]\r\nMin=0\r\nSec=2\r\nChk=0\r\n\r\n");
    m.setRemaining(true);
    EXPECT_EQ(told, (QStringList{"options", "count"}));
    EXPECT_EQ(m.kind(), ui::StripModel::CountKind::Remaining);
    EXPECT_EQ(m.text(), QStringLiteral("00:02"));
    EXPECT_EQ(m.overtimeSlot(), -1);
    told.clear();
    m.setRemaining(true);
    EXPECT_TRUE(told.isEmpty());

    m.startStop();
    tickTo(6);
    EXPECT_EQ(m.kind(), ui::StripModel::CountKind::Overtime);
    EXPECT_EQ(m.text(), QStringLiteral("+00:01"));
    EXPECT_EQ(m.overtimeSlot(), 0);

    m.setRemaining(false);
    EXPECT_EQ(m.kind(), ui::StripModel::CountKind::Count);
    EXPECT_EQ(m.text(), QStringLiteral("00:03"));
    EXPECT_EQ(m.overtimeSlot(), -1);
}

// A timer that cannot be had leaves the model stopped, and says so to the views.
TEST_F(StripModelTest, ATimerRefusedAtResetLeavesItStoppedAndSaysSo) {
    auto& m = create();
    m.startStop();
    timer.failStart = true;
    told.clear();
    EXPECT_THROW(m.reset(), std::runtime_error);
    EXPECT_FALSE(m.running());
    EXPECT_EQ(told.last(), QStringLiteral("stopped"));
    told.clear();
    EXPECT_THROW(m.startStop(), std::runtime_error);
    EXPECT_FALSE(m.running());
    EXPECT_TRUE(told.isEmpty());
}

}  // namespace
