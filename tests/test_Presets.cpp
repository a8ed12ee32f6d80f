#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "settings/Presets.h"
#include "settings/SettingsFile.h"
#include "settings/TocaletSettings.h"
#include "support/SampleSettings.h"

namespace {

using settings::SettingsError;
using settings::TPreset;
using settings::TPresetNameProblem;
using settings::TSettingsFile;

TSettingsFile load(std::string_view bytes) { return TSettingsFile::fromBytes("unused.ini", bytes); }

std::vector<std::string> namesOf(const std::vector<TPreset>& presets) {
    std::vector<std::string> names;
    for (const TPreset& p : presets) names.push_back(p.Name);
    return names;
}

TPreset named(std::string name) {
    TPreset p;
    p.Name = std::move(name);
    p.Sound = "chimes.wav";
    return p;
}

constexpr std::string_view kTalkSection =
    "[Preset1]\r\nName=学会発表\r\n"
    "Min0=12\r\nSec0=0\r\nChk0=1\r\nBells0=1\r\n"
    "Min1=15\r\nSec1=0\r\nChk1=1\r\nBells1=2\r\n"
    "Min2=20\r\nSec2=0\r\nChk2=1\r\nBells2=3\r\n"
    "Min3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
    "Sound=chimes.wav\r\nNotify=0\r\nRemaining=0\r\nLongCount=0\r\n\r\n";
constexpr std::string_view kExamSection =
    "[Preset2]\r\nName=試験\r\n"
    "Min0=80\r\nSec0=0\r\nChk0=1\r\nBells0=1\r\n"
    "Min1=90\r\nSec1=0\r\nChk1=1\r\nBells1=1\r\n"
    "Min2=0\r\nSec2=0\r\nChk2=0\r\nBells2=1\r\n"
    "Min3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
    "Sound=chimes.wav\r\nNotify=0\r\nRemaining=0\r\nLongCount=1\r\n\r\n";

TEST(Presets, AFileWithoutThemListsTheReadyMadeOnesAndKeepsItsBytes) {
    TSettingsFile file = load(sample::sampleFile);
    const std::vector<TPreset> presets = settings::readPresets(file);
    ASSERT_EQ(namesOf(presets), (std::vector<std::string>{"学会発表", "試験"}));

    const TPreset& talk = presets[0];
    EXPECT_EQ(talk.Alarms[0].Min, 12);
    EXPECT_EQ(talk.Alarms[1].Min, 15);
    EXPECT_EQ(talk.Alarms[2].Min, 20);
    EXPECT_EQ(talk.Alarms[3].Min, 0);
    EXPECT_TRUE(talk.Alarms[2].Chk);
    EXPECT_FALSE(talk.Alarms[3].Chk);
    EXPECT_EQ(talk.Bells, (std::array<int, 4>{1, 2, 3, 1}));
    EXPECT_FALSE(talk.LongCount);
    const TPreset& exam = presets[1];
    EXPECT_EQ(exam.Alarms[0].Min, 80);
    EXPECT_EQ(exam.Alarms[1].Min, 90);
    EXPECT_TRUE(exam.LongCount);
    EXPECT_FALSE(exam.Remaining);
    EXPECT_EQ(exam.Sound, "chimes.wav");

    EXPECT_EQ(file.serialize(), sample::sampleFile) << "reading writes nothing";
}

TEST(Presets, TheFirstWriteAppendsTheListAfterEverythingElseByteForByte) {
    TSettingsFile file = load(sample::sampleFile);
    settings::writePresets(file, settings::readyMadePresets());
    EXPECT_EQ(file.serialize(), std::string(sample::sampleFile) + "[Presets]\r\nCount=2\r\n\r\n" +
                                    std::string(kTalkSection) + std::string(kExamSection));
    // And they read back as they went in.
    const std::vector<TPreset> back = settings::readPresets(file);
    const std::vector<TPreset> ready = settings::readyMadePresets();
    ASSERT_EQ(back.size(), ready.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Name, ready[i].Name);
        EXPECT_TRUE(settings::sameSet(back[i], ready[i])) << back[i].Name;
    }
}

TEST(Presets, ARewriteReplacesEveryPresetSectionAndLeavesTheOthersInPlace) {
    // Hand-written: a [Presets] amid the others, a stale [preset7] in another letter case, two
    // [Preset1]s, and sections whose names only look like presets'.
    TSettingsFile file = load(
        "[Alarm0]\nMin=5\n[Presets]\nCount=1\nJunk=1\n[Preset1]\nName=old\n[Window]\nLeft=3\n"
        "[preset7]\nName=stale\n[Preset1]\nName=older\n[PresetX]\nName=kept\n[Preset]\nA=1\n"
        "[MyPreset1]\nB=2\n");
    settings::writePresets(file, {named("A&B")});
    EXPECT_EQ(file.serialize(),
              "[Alarm0]\r\nMin=5\r\n\r\n[Window]\r\nLeft=3\r\n\r\n[PresetX]\r\nName=kept\r\n\r\n"
              "[Preset]\r\nA=1\r\n\r\n[MyPreset1]\r\nB=2\r\n\r\n[Presets]\r\nCount=1\r\n\r\n"
              "[Preset1]\r\nName=A&B\r\n"
              "Min0=0\r\nSec0=0\r\nChk0=0\r\nBells0=1\r\nMin1=0\r\nSec1=0\r\nChk1=0\r\nBells1=1\r\n"
              "Min2=0\r\nSec2=0\r\nChk2=0\r\nBells2=1\r\nMin3=0\r\nSec3=0\r\nChk3=0\r\nBells3=1\r\n"
              "Sound=chimes.wav\r\nNotify=0\r\nRemaining=0\r\nLongCount=0\r\n\r\n");

    // An emptied list stays empty: the ready-made ones do not come back.
    settings::writePresets(file, {});
    EXPECT_TRUE(settings::readPresets(file).empty());
    EXPECT_TRUE(
        file.serialize().ends_with("[MyPreset1]\r\nB=2\r\n\r\n[Presets]\r\nCount=0\r\n\r\n"))
        << file.serialize();
}

TEST(Presets, NamesThatCouldNotComeBackFromTheFileAreRefused) {
    const std::string longest = [] {
        std::string s;
        for (int i = 0; i < settings::kMaxPresetNameLength; ++i) s += "試";
        return s;
    }();
    const struct {
        const char* name;
        std::string text;
        TPresetNameProblem problem;
    } cases[] = {
        {"plain", "学会発表", TPresetNameProblem::None},
        {"brackets and equals are text", "a]b=c[d", TPresetNameProblem::None},
        {"an ampersand", "Q&A", TPresetNameProblem::None},
        {"inner spaces", "朝 の 部", TPresetNameProblem::None},
        {"forty characters of three bytes", longest, TPresetNameProblem::None},
        {"forty-one characters", longest + "x", TPresetNameProblem::TooLong},
        {"ten thousand characters", std::string(10000, 'x'), TPresetNameProblem::TooLong},
        {"empty", "", TPresetNameProblem::Empty},
        {"LF", "a\nb", TPresetNameProblem::ControlCharacter},
        {"CR", "a\rb", TPresetNameProblem::ControlCharacter},
        {"NUL", std::string("a\0b", 3), TPresetNameProblem::ControlCharacter},
        {"tab", "a\tb", TPresetNameProblem::ControlCharacter},
        {"DEL", "a\x7f", TPresetNameProblem::ControlCharacter},
        {"leading space", " a", TPresetNameProblem::SpaceAtEnd},
        {"trailing space", "a ", TPresetNameProblem::SpaceAtEnd},
        {"a stray continuation byte", "a\x80", TPresetNameProblem::NotUtf8},
        {"a cut-off character", "\xe8\xa9", TPresetNameProblem::NotUtf8},
        {"an overlong slash", "\xc0\xaf", TPresetNameProblem::NotUtf8},
        {"a surrogate", "\xed\xa0\x80", TPresetNameProblem::NotUtf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::presetNameProblem(c.text), c.problem);
    }

    // The writer refuses them too, and a name twice, and leaves the document alone.
    const std::vector<std::vector<TPreset>> refused = {
        {named("a\nb")},
        {named("")},
        {named(std::string(10000, 'x'))},
        {named("a"), named("a")},
        std::vector<TPreset>(settings::kMaxPresets + 1, named("a"))};
    for (const std::vector<TPreset>& list : refused) {
        TSettingsFile file = load(sample::sampleFile);
        EXPECT_THROW(settings::writePresets(file, list), SettingsError);
        EXPECT_EQ(file.serialize(), sample::sampleFile);
    }
}

TEST(Presets, HostileSectionsReadAsWhatCanBeTrustedAndNoMore) {
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> names;
    } cases[] = {
        {"no Count: never changed", "[Presets]\n[Preset1]\nName=mine\n", {"学会発表", "試験"}},
        {"Count not a number",
         "[Presets]\nCount=two\n[Preset1]\nName=mine\n",
         {"学会発表", "試験"}},
        {"Count 0", "[Presets]\nCount=0\n[Preset1]\nName=mine\n", {}},
        {"Count negative", "[Presets]\nCount=-5\n[Preset1]\nName=mine\n", {}},
        {"Count beyond the sections",
         "[Presets]\nCount=2147483647\n[Preset1]\nName=mine\n",
         {"mine"}},
        {"Count beyond 32 bits",
         "[Presets]\nCount=99999999999\n[Preset1]\nName=mine\n",
         {"学会発表", "試験"}},
        {"a gap", "[Presets]\nCount=3\n[Preset1]\nName=a\n[Preset3]\nName=c\n", {"a", "c"}},
        {"sections past Count",
         "[Presets]\nCount=1\n[Preset1]\nName=a\n[Preset2]\nName=b\n",
         {"a"}},
        {"no name, an empty name",
         "[Presets]\nCount=3\n[Preset1]\nMin0=5\n[Preset2]\nName=\n"
         "[Preset3]\nName=c\n",
         {"c"}},
        {"the second of a name is dropped",
         "[Presets]\nCount=3\n[Preset1]\nName=a\n[Preset2]\nName=a\n[Preset3]\nName=b\n",
         {"a", "b"}},
        {"a name too long",
         "[Presets]\nCount=2\n[Preset1]\nName=" + std::string(10000, 'x') + "\n[Preset2]\nName=b\n",
         {"b"}},
        {"a name with a tab or not UTF-8",
         "[Presets]\nCount=3\n[Preset1]\nName=a\tb\n[Preset2]\nName=\xff\n[Preset3]\nName=c\n",
         {"c"}},
        {"the name keeps = and ]", "[Presets]\nCount=1\n[Preset1]\nName = a=b]c \n", {"a=b]c"}},
        {"keys in any letter case", "[PRESETS]\ncount=1\n[preset1]\nNAME=a\n", {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(settings::readPresets(load(c.file))), c.names);
    }
}

TEST(Presets, ValuesOfAHostileSectionFallBackOneByOne) {
    const TSettingsFile file = load(
        "[Presets]\nCount=1\n[Preset1]\nName=x\nMin0=2147483647\nSec0=-2147483648\n"
        "Min1=99999999999\nSec1=junk\nChk1=yes\nBells0=9\nBells1=-3\nBells2=$2\nChk2=7\n"
        "Notify=2\nRemaining=\nLongCount=0x1\n");
    const std::vector<TPreset> presets = settings::readPresets(file);
    ASSERT_EQ(presets.size(), 1u);
    const TPreset& p = presets[0];
    EXPECT_EQ(p.Alarms[0].Min, 2147483647);
    EXPECT_EQ(p.Alarms[0].Sec, -2147483647 - 1);
    EXPECT_EQ(p.Alarms[1].Min, 0) << "beyond 32 bits reads as missing";
    EXPECT_EQ(p.Alarms[1].Sec, 0);
    EXPECT_FALSE(p.Alarms[1].Chk);
    EXPECT_TRUE(p.Alarms[2].Chk);
    EXPECT_EQ(p.Bells, (std::array<int, 4>{3, 1, 2, 1}));
    EXPECT_EQ(p.Sound, "chimes.wav") << "a missing sound is the first start's";
    EXPECT_TRUE(p.Notify);
    EXPECT_FALSE(p.Remaining);
    EXPECT_TRUE(p.LongCount);
}

TEST(Presets, HundredsOfSectionsGiveAtMostTheLimitAndAWriteClearsThemAll) {
    std::string text = "[Presets]\nCount=500\n";
    for (int k = 1; k <= 500; ++k)
        text += "[Preset" + std::to_string(k) + "]\nName=p" + std::to_string(k) + "\n";
    TSettingsFile file = load(text);
    const std::vector<TPreset> presets = settings::readPresets(file);
    ASSERT_EQ(presets.size(), static_cast<std::size_t>(settings::kMaxPresets));
    EXPECT_EQ(presets.back().Name, "p100");
    settings::writePresets(file, {presets.front()});
    EXPECT_EQ(file.sections().size(), 2u) << "[Presets] and [Preset1]";
    EXPECT_EQ(namesOf(settings::readPresets(file)), std::vector<std::string>{"p1"});
}

TEST(Presets, LoadingWritesWhatTheOptionsOkAndTheSwitchesWriteAndNoMore) {
    const std::vector<TPreset> ready = settings::readyMadePresets();
    // From no file: the options' rows and sound, the bell counts that differ from one, and no
    // switch, since each is off already.
    TSettingsFile file = load("");
    settings::writePresetSet(file, ready[0]);
    EXPECT_EQ(file.serialize(),
              "[Alarm0]\r\nMin=12\r\nSec=0\r\nChk=1\r\n\r\n"
              "[Alarm1]\r\nMin=15\r\nSec=0\r\nChk=1\r\nBells=2\r\n\r\n"
              "[Alarm2]\r\nMin=20\r\nSec=0\r\nChk=1\r\nBells=3\r\n\r\n"
              "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
              "[Config]\r\nSound=chimes.wav\r\n\r\n");
    // Then the exam: the bells go back to one, written since the file holds others, and the long
    // count goes on.
    settings::writePresetSet(file, ready[1]);
    EXPECT_EQ(file.serialize(),
              "[Alarm0]\r\nMin=80\r\nSec=0\r\nChk=1\r\n\r\n"
              "[Alarm1]\r\nMin=90\r\nSec=0\r\nChk=1\r\nBells=1\r\n\r\n"
              "[Alarm2]\r\nMin=0\r\nSec=0\r\nChk=0\r\nBells=1\r\n\r\n"
              "[Alarm3]\r\nMin=0\r\nSec=0\r\nChk=0\r\n\r\n"
              "[Config]\r\nSound=chimes.wav\r\nLongCount=1\r\n\r\n");
    EXPECT_EQ(settings::readAlarms(file, settings::kNoAlarms)[1].Min, 90);
    EXPECT_TRUE(settings::readSwitch(file, settings::TSwitch::LongCount));
}

TEST(Presets, TheMissingNameMessageNamesThePresetsAndShowsTheNameSafely) {
    const std::vector<TPreset> ready = settings::readyMadePresets();
    EXPECT_EQ(settings::missingPresetText("会議", ready),
              "no preset named '会議'; the presets are: 学会発表, 試験.");
    EXPECT_EQ(settings::missingPresetText("a\nb\x1b[2J", {}),
              "no preset named 'a?b?[2J'; there are no presets.");
    const std::string shown = settings::missingPresetText(std::string(10000, 'x'), {});
    EXPECT_LT(shown.size(), 120u);
    EXPECT_NE(shown.find("xxx..."), std::string::npos);
}

}  // namespace
