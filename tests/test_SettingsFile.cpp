#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsFile.h"
#include "settings/TocaletSettings.h"
#include "support/SampleSettings.h"

namespace {

using namespace std::string_view_literals;
using settings::SettingsError;
using settings::TSettingsFile;

// The path is only a label for the object; the content comes from the bytes argument. Taking a
// string_view lets a case carry NUL bytes, which a plain C string would cut off.
TSettingsFile load(std::string_view bytes) { return TSettingsFile::fromBytes("unused.ini", bytes); }

// The whole text must be a number: optional spaces, then either a signed decimal or an unsigned
// hex number with a prefix. Only the space character is skipped at the front, and anything left
// over after the digits rejects the text.
TEST(ParseIniInteger, AcceptsOnlyTheIntegerGrammar) {
    // Far more digits than any integer type holds, so a parser has to notice the overflow while it
    // accumulates, not afterwards.
    const std::string manyDigits(10000, '9');
    // Length alone must not reject a number: the value here is 7 however many zeros precede it, so
    // a limit on the digit count would fail this case.
    const std::string manyZeros = std::string(10000, '0') + "7";
    const struct {
        const char* name;
        std::string text;
        // An empty optional means rejected, which keeps a refused text apart from a valid zero.
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"leading spaces are skipped", "   42", 42},
        {"a tab is not a space", "\t42", std::nullopt},
        {"nothing may follow", "42 ", std::nullopt},
        {"spaces before a hex prefix", "  $1e", 30},
        {"ten thousand digits do not overflow", manyDigits, std::nullopt},
        {"ten thousand digits after a sign", "-" + manyDigits, std::nullopt},
        {"ten thousand hex digits", "$" + manyDigits, std::nullopt},
        {"leading zeros count for nothing", manyZeros, 7},
        {"hex digits after 0x only", "0x1G", std::nullopt},
        {"eight hex digits after 0X", "0XffffFFFF", -1},
        {"sign alone", "+", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // Adds the case name to a failure message. The EXPECT macros do not stop the test, so one
        // failing row does not hide the rows after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::parseIniInteger(c.text), c.expected);
    }
}

TEST(SettingsFileRead, IntegerForms) {
    // No row has 99 as its parsed value, so a result of 99 can only mean that the text was refused
    // and the fallback returned.
    const std::int32_t def = 99;
    // Hex fills the 32 bits as a pattern, while decimal must fit the signed range. So $8000000F is
    // 2147483663 - 4294967296 = -2147483633, but decimal 2147483648 is refused.
    const struct {
        const char* name;
        const char* line;
        std::int32_t expected;
    } cases[] = {
        {"0x prefix", "Min=0x1E", 30},
        {"$ prefix", "Min=$1E", 30},
        {"x prefix", "Min=x1E", 30},
        {"X prefix, lower-case digits", "Min=X1e", 30},
        {"0X prefix", "Min=0X1E", 30},
        {"hex digits without a prefix", "Min=1E", def},
        {"a trailing unit", "Min=30s", def},
        {"all 32 bits set", "Min=$FFFFFFFF", -1},
        {"the button-face colour", "Min=$8000000F", -2147483633},
        {"a ninth hex digit", "Min=$123456789", def},
        {"a prefix without digits", "Min=$", def},
        {"0x without digits", "Min=0x", def},
        {"a signed hex number", "Min=-$1E", def},
        {"largest int32", "Min=2147483647", INT32_MAX},
        {"one above int32", "Min=2147483648", def},
        {"smallest int32", "Min=-2147483648", INT32_MIN},
        {"one below int32", "Min=-2147483649", def},
        {"a plus sign", "Min=+12", 12},
        {"a sign alone", "Min=-", def},
        {"a space inside", "Min=1 2", def},
        {"a decimal point", "Min=1.5", def},
        {"an empty value", "Min=", def},
        {"spaces around the equals sign", "Min = 7", 7},
        {"a key in another letter case", "min=7", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line sits in a real section because entries ahead of the first header are dropped on
        // loading and would always yield the fallback.
        const std::string bytes = "[Alarm0]\r\n" + std::string(c.line) + "\r\n";
        EXPECT_EQ(load(bytes).ReadInteger("Alarm0", "Min", def), c.expected);
    }
}

// A flag follows the integer grammar, then counts as on when the number is not zero. A word such
// as yes is no integer, so it gives the fallback, whichever way that is set.
TEST(SettingsFileRead, FlagsAreIntegersNotZero) {
    const struct {
        const char* name;
        const char* bytes;
        // Rows that expect the fallback use a value that a fixed answer would miss: yes is tried
        // with both off and on, and 0 is tried against on.
        bool def;
        bool expected;
    } cases[] = {
        {"2 rings", "[Alarm0]\r\nChk=2\r\n", false, true},
        {"-1 rings", "[Alarm0]\r\nChk=-1\r\n", false, true},
        {"hex rings", "[Alarm0]\r\nChk=$10\r\n", false, true},
        {"0 is off against a default of on", "[Alarm0]\r\nChk=0\r\n", true, false},
        {"yes gives the default off", "[Alarm0]\r\nChk=yes\r\n", false, false},
        {"yes gives the default on", "[Alarm0]\r\nChk=yes\r\n", true, true},
        {"a missing key gives the default on", "[Alarm0]\r\nMin=1\r\n", true, true},
        {"a missing section gives the default on", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes).ReadBool("Alarm0", "Chk", c.def), c.expected);
    }
}

// Pins how bytes become sections and entries. Bytes from 0x01 up to the space are stripped around
// names and values, while 0x7f and bytes above it stay. The section is chosen before the key, so a
// later section of the same name hides the earlier one even when it lacks the key.
TEST(SettingsFileRead, LoadingAndLookup) {
    const struct {
        const char* name;
        // Rows with a NUL inside use the sv suffix, which takes the length from the literal.
        // Without it the text would end at the NUL and the bytes behind it would never reach the
        // parser.
        std::string_view bytes;
        const char* section;
        const char* key;
        std::string_view expected;
    } cases[] = {
        {"spaces around the key and value are stripped", "[Alarm0]\r\nMin = 7\r\n", "Alarm0", "Min",
         "7"},
        {"control bytes count as spaces", "[Config]\r\n\t\x01Sound\x1f=\x7f\t \r\n", "Config",
         "Sound", "\x7f"},
        {"bytes above 127 are not stripped", "[Config]\r\nSound=\xa0x\xa0\r\n", "Config", "Sound",
         "\xa0x\xa0"},
        {"the value holds every = after the first", "[Config]\r\nSound=a=b==c\r\n", "Config",
         "Sound", "a=b==c"},
        {"an empty value is not the default", "[Config]\r\nSound=\r\n", "Config", "Sound", ""},
        {"keys ignore letter case", "[Alarm0]\r\nmin=7\r\n", "Alarm0", "MIN", "7"},
        {"sections ignore letter case", "[window]\r\nLeft=3\r\n", "Window", "Left", "3"},
        {"the header name is stripped", "[ Config\t]\r\nSound=s\r\n", "Config", "Sound", "s"},
        {"the last key of a section wins", "[Alarm0]\r\nMin=1\r\nMIN=2\r\nSec=3\r\n", "Alarm0",
         "Min", "2"},
        {"the last of two sections wins, even without the key",
         "[Alarm0]\r\nMin=1\r\n[Alarm0]\r\nSec=2\r\n", "Alarm0", "Min", "<default>"},
        {"the last of two sections is read", "[Alarm0]\r\nMin=1\r\n[alarm0]\r\nMin=2\r\n", "Alarm0",
         "Min", "2"},
        {"text before the first section is no entry", "Min=1\r\n[Alarm0]\r\n", "Alarm0", "Min",
         "<default>"},
        {"a comment is no entry", "[Alarm0]\r\n ; Min=1\r\n", "Alarm0", "Min", "<default>"},
        {"a bare line is no key", "[Config]\r\nSound\r\n", "Config", "Sound", "<default>"},
        {"an unclosed header is a bare line of the section before",
         "[Config]\r\n[Alarm0\r\nSound=s\r\n", "Config", "Sound", "s"},
        {"CR ends a line", "[Config]\rSound=s\rX=1\r", "Config", "Sound", "s"},
        {"LF ends a line", "[Config]\nSound=s\nX=1\n", "Config", "Sound", "s"},
        {"CR LF ends a line", "[Config]\r\nSound=s\r\nX=1\r\n", "Config", "Sound", "s"},
        {"LF CR ends two lines", "[Config]\n\rSound=s\n\r", "Config", "Sound", "s"},
        {"the last line needs no end", "[Config]\r\nSound=s", "Config", "Sound", "s"},
        {"a NUL ends the value", "[Config]\r\nSound=ab\0cd\r\n"sv, "Config", "Sound", "ab"},
        {"a NUL ends the text", "[Config]\r\nX=1\0\r\nSound=s\r\n"sv, "Config", "Sound",
         "<default>"},
        {"UTF-8 is kept", "[Config]\r\nSound=/home/ユーザー/音.wav\r\n", "Config", "Sound",
         "/home/ユーザー/音.wav"},
        {"invalid UTF-8 is kept", "[Config]\r\nSound=\xff\xfe\x80\xc3.wav\r\n", "Config", "Sound",
         "\xff\xfe\x80\xc3.wav"},
        {"invalid UTF-8 in names is kept", "[\xff\xfe]\r\n\x80=\x81\r\n", "\xff\xfe", "\x80",
         "\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback text contains angle brackets so that it cannot be mistaken for a stored
        // value, above all for an empty one, which counts as present.
        EXPECT_EQ(load(c.bytes).ReadString(c.section, c.key, "<default>"), c.expected);
    }
}

// Loading followed by serializing normalizes the layout: CR LF line ends, no spaces around the
// first equals sign, and a blank line after each section. Bare lines inside a section, duplicates
// and unknown sections survive; comments, blank lines and text before the first header do not.
TEST(SettingsFileSerialize, KeepsWhatWasLoadedAndDropsTheRest) {
    const struct {
        const char* name;
        std::string_view bytes;
        std::string_view expected;
    } cases[] = {
        {"an empty file", "", ""},
        {"spaces around = are gone", "[Alarm0]\r\n  Min = 7 \r\n", "[Alarm0]\r\nMin=7\r\n\r\n"},
        {"unknown sections and bare lines survive",
         "[Config]\r\nSound=s\r\nhello\r\n[Notes]\r\na=b\r\n",
         "[Config]\r\nSound=s\r\nhello\r\n\r\n[Notes]\r\na=b\r\n\r\n"},
        {"comments and blank lines vanish", "[Config]\r\n; comment\r\n\r\n   \r\nSound=s\r\n\r\n",
         "[Config]\r\nSound=s\r\n\r\n"},
        {"text before the first section vanishes", "junk\r\nMin=1\r\n[Alarm0]\r\nMin=2\r\n",
         "[Alarm0]\r\nMin=2\r\n\r\n"},
        {"a header keeps its spelling", "[window]\r\nLeft=1\r\n", "[window]\r\nLeft=1\r\n\r\n"},
        {"repeated sections and keys all remain",
         "[Alarm0]\r\nMin=1\r\nMin=2\r\n[Alarm0]\r\nMin=3\r\n",
         "[Alarm0]\r\nMin=1\r\nMin=2\r\n\r\n[Alarm0]\r\nMin=3\r\n\r\n"},
        {"an empty section stays", "[Empty]\r\n[ ]\r\n", "[Empty]\r\n\r\n[]\r\n\r\n"},
        {"CR and LF become CR LF", "[A]\rx=1\ny=2\r\n", "[A]\r\nx=1\r\ny=2\r\n\r\n"},
        {"bytes are kept as they are", "[Config]\r\nSound=\xe9\xff=\x01x\r\n",
         "[Config]\r\nSound=\xe9\xff=\x01x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes).serialize(), c.expected);
    }
}

// A write looks for its target as a read does, in the last section of that name and at its last
// key of that name. A found entry keeps its position but takes the caller's spelling of the key,
// whereas a found header keeps its own spelling.
TEST(SettingsFileWrite, FindsTheEntryOrAppends) {
    const struct {
        const char* name;
        std::string_view bytes;
        // Each row brings its own edit, so one row can make several writes in a fixed order and
        // the loop stays the same for all.
        std::function<void(TSettingsFile&)> write;
        std::string_view expected;
    } cases[] = {
        {"an entry is replaced in place in the writer's spelling", "[Alarm0]\r\nmin=7\r\nSec=3\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 9); }, "[Alarm0]\r\nMin=9\r\nSec=3\r\n\r\n"},
        {"a new key goes to the end of its section", "[Alarm0]\r\nMin=7\r\n[Config]\r\nSound=s\r\n",
         [](auto& f) { f.WriteInteger("alarm0", "Sec", 0); },
         "[Alarm0]\r\nMin=7\r\nSec=0\r\n\r\n[Config]\r\nSound=s\r\n\r\n"},
        {"a new section goes to the end in the writer's spelling", "[Config]\r\nSound=s\r\n",
         [](auto& f) { f.WriteBool("window", "StayOnTop", true); },
         "[Config]\r\nSound=s\r\n\r\n[window]\r\nStayOnTop=1\r\n\r\n"},
        {"a hand-written header is kept", "[window]\r\nLeft=1\r\nColor=255\r\n",
         [](auto& f) {
             // Window and window both reach the existing header. A comparison that minded letter
             // case would append a second section, which would then hide the Color key of the
             // first.
             f.WriteInteger("Window", "Left", 5);
             f.WriteBool("window", "pumBsNone", false);
         },
         "[window]\r\nLeft=5\r\nColor=255\r\npumBsNone=0\r\n\r\n"},
        {"the second of two sections is written", "[Alarm0]\r\nMin=1\r\n[Alarm0]\r\nSec=2\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 4); },
         "[Alarm0]\r\nMin=1\r\n\r\n[Alarm0]\r\nSec=2\r\nMin=4\r\n\r\n"},
        {"the last of two keys is written", "[Alarm0]\r\nMin=1\r\nhello\r\nMin=2\r\nSec=3\r\n",
         [](auto& f) { f.WriteInteger("Alarm0", "Min", 4); },
         "[Alarm0]\r\nMin=1\r\nhello\r\nMin=4\r\nSec=3\r\n\r\n"},
        {"a bare line of the key's name is not replaced", "[Config]\r\nSound\r\n",
         [](auto& f) { f.WriteString("Config", "Sound", "s"); },
         "[Config]\r\nSound\r\nSound=s\r\n\r\n"},
        {"integers in decimal, flags as 1 and 0", "",
         [](auto& f) {
             f.WriteInteger("A", "Neg", -5);
             // The smallest int32 has no positive counterpart in 32 bits, so a formatter that
             // negates first and prints digits afterwards would overflow here.
             f.WriteInteger("A", "Min", INT32_MIN);
             f.WriteInteger("A", "Max", INT32_MAX);
             f.WriteBool("A", "On", true);
             f.WriteBool("A", "Off", false);
         },
         "[A]\r\nNeg=-5\r\nMin=-2147483648\r\nMax=2147483647\r\nOn=1\r\nOff=0\r\n\r\n"},
        {"values are written byte for byte", "",
         [](auto& f) { f.WriteString("Config", "Sound", "C:\\a=b\\\xff\xe9.wav"); },
         "[Config]\r\nSound=C:\\a=b\\\xff\xe9.wav\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh object, since the edit changes it in place and needs something it
        // can bind to by non-const reference.
        TSettingsFile file = load(c.bytes);
        c.write(file);
        EXPECT_EQ(file.serialize(), c.expected);
    }
}

// The getters use other letter cases than the writers did. The path holds an equals sign, which
// survives because an entry is split at the first one only.
TEST(SettingsFileWrite, ValuesReadBackAsWritten) {
    TSettingsFile file = load("");
    file.WriteString("Config", "Sound", "D:\\x=y\\ä.wav");
    // The fallback on reading is 0, so getting the smallest int32 back proves that its decimal
    // text parsed.
    file.WriteInteger("Window", "Color", INT32_MIN);
    file.WriteBool("Alarm0", "Chk", true);
    EXPECT_EQ(file.ReadString("config", "sound", ""), "D:\\x=y\\ä.wav");
    EXPECT_EQ(file.ReadInteger("WINDOW", "color", 0), INT32_MIN);
    EXPECT_TRUE(file.ReadBool("Alarm0", "Chk", false));
}

TEST(SettingsFileWrite, FirstCloseRequestWritesOneWindowSection) {
    TSettingsFile file = load("");
    sample::writeCloseRequest(file);
    EXPECT_EQ(file.serialize(), sample::closeRequestFile);
}

// The order of the two calls matters for the text: a section that does not exist yet is appended
// at the end, so sections appear in the order in which they are first written.
TEST(SettingsFileWrite, OptionsOkThenCloseRequestGiveTheSampleFile) {
    TSettingsFile file = load("");
    sample::writeOptionsOk(file);
    sample::writeCloseRequest(file);
    EXPECT_EQ(file.serialize(), sample::sampleFile);
}

// The format has no escaping, so a CR, LF or NUL in a name or value would change the structure on
// the next load. In the first row the planted [Alarm0] would become the last section of that name,
// and Min would read 99 instead of 5.
TEST(SettingsFileWrite, ALineBreakOrNulIsRefusedAndChangesNothing) {
    // This text is already in the form serialize produces, so an untouched object gives back
    // exactly these bytes and the comparison after the failed write can be direct.
    const std::string_view bytes = "[Alarm0]\r\nMin=5\r\n\r\n[Config]\r\nSound=s.wav\r\n\r\n";
    const struct {
        const char* name;
        std::string section;
        std::string key;
        // Held as std::string so that a NUL can be part of the value; the NUL row passes the
        // length 5 explicitly because the constructor would otherwise stop after the first letter.
        std::string value;
    } cases[] = {
        {"a value that plants a section", "Config", "Sound", "\n[Alarm0]\nMin=99"},
        {"CR in a value", "Config", "Sound", "a\rb"},
        {"CR LF at the end of a value", "Config", "Sound", "a.wav\r\n"},
        {"a value that is only LF", "Config", "Sound", "\n"},
        {"NUL in a value, which would end the file on loading", "Config", "Sound",
         std::string("a\0[x]", 5)},
        {"LF in a key", "Config", "So\nund", "s"},
        {"LF in the name of a new section", "Notes\n[Alarm0]", "Min", "99"},
        {"CR in the name of an existing section's key", "Alarm0", "Min\r", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsFile file = load(bytes);
        try {
            file.WriteString(c.section, c.key, c.value);
            // Reached only when the write did not throw. It records a failure without leaving the
            // loop, so the comparison below still shows what was written.
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), settings::writeErrorText());
        }
        // The refusal has to come before any change. For the bad section name this also means that
        // no empty section may be left behind.
        EXPECT_EQ(file.serialize(), bytes);
    }
}

TEST(SettingsFileWrite, ASoundWithALineBreakStopsTheOptionsWrite) {
    TSettingsFile file = load("");
    EXPECT_THROW(settings::writeOptions(file, settings::kNoAlarms, "a.wav\n[Alarm0]\nMin=99"),
                 SettingsError);
    // The marker tells a key that was never stored from one stored with an empty value, which an
    // empty fallback could not do.
    EXPECT_EQ(file.ReadString("Config", "Sound", "<none>"), "<none>");
}

// Each field of each slot falls back on its own to the same field of the same slot in the held
// alarms, so one unreadable key does not discard its neighbours.
TEST(TocaletSettings, AlarmsDefaultSlotBySlot) {
    const settings::TAlarms held{{{1, 2, true}, {3, 4, false}, {5, 6, true}, {7, 8, false}}};
    const TSettingsFile file = load(
        "[Alarm1]\r\nMin=75\r\nChk=2\r\n[alarm3]\r\nsec=-3\r\nMin=x\r\n"
        "[Alarm2]\r\nChk=0\r\n[Config]\r\nSound=\r\n");
    const settings::TAlarms read = settings::readAlarms(file, held);
    // Slot 0 has no section and stays as held. Slot 1 takes Min 75 and turns on from 2, but keeps
    // Sec 4. Slot 2 only loses its flag. Slot 3 keeps Min 7 because x is no integer and takes Sec
    // -3: the reader passes a negative number or one above 59 through unchanged.
    const settings::TAlarms expected{{{1, 2, true}, {75, 4, true}, {5, 6, false}, {7, -3, false}}};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read[n].Min, expected[n].Min);
        EXPECT_EQ(read[n].Sec, expected[n].Sec);
        EXPECT_EQ(read[n].Chk, expected[n].Chk);
    }
    for (const core::TAlarm& a : settings::readAlarms(load(""), settings::kNoAlarms)) {
        EXPECT_EQ(a.Min, 0);
        EXPECT_EQ(a.Sec, 0);
        EXPECT_FALSE(a.Chk);
    }
    // An empty sound that is present in the file is a setting of its own and must not be replaced
    // by the fallback; the next line shows the missing key, which is.
    EXPECT_EQ(settings::readSound(file, "chimes.wav"), "");
    EXPECT_EQ(settings::readSound(load(""), "chimes.wav"), "chimes.wav");
}

TEST(TocaletSettings, WindowKeysInAHandWrittenSectionAndTheirDefaults) {
    // Every number here differs from the one in the file below, and so do both flags, so a field
    // that was not read cannot pass by chance. The cast keeps the bit pattern and makes Color
    // negative.
    const settings::TWindowSettings current{.Left = 100,
                                            .Top = 116,
                                            .Width = 235,
                                            .Height = 81,
                                            .Color = static_cast<std::int32_t>(0x8000000F),
                                            .StayOnTop = false,
                                            .pumBsNone = true};
    const settings::TWindowSettings all = settings::readWindow(
        load("[window]\r\nleft=640\r\nTop=20\r\nWIDTH=300\r\nHeight=80\r\nColor=$FF0000\r\n"
             "StayOnTop=1\r\npumBsNone=0\r\n"),
        current);
    EXPECT_EQ(all.Left, 640);
    EXPECT_EQ(all.Top, 20);
    EXPECT_EQ(all.Width, 300);
    EXPECT_EQ(all.Height, 80);
    EXPECT_EQ(all.Color, 0xFF0000);
    EXPECT_TRUE(all.StayOnTop);
    EXPECT_FALSE(all.pumBsNone);

    // Two kinds of fallback meet here: Left and Color are present but are no integers, one for its
    // unit and one for being empty, while the other keys are missing.
    const settings::TWindowSettings none =
        settings::readWindow(load("[Window]\r\nLeft=1cm\r\nColor=\r\n"), current);
    EXPECT_EQ(none.Left, 100);
    EXPECT_EQ(none.Top, 116);
    EXPECT_EQ(none.Width, 235);
    EXPECT_EQ(none.Height, 81);
    EXPECT_EQ(none.Color, current.Color);
    EXPECT_FALSE(none.StayOnTop);
    EXPECT_TRUE(none.pumBsNone);
}

TEST(TocaletSettings, AWindowWriteKeepsAHandWrittenHeaderAndTheColour) {
    TSettingsFile file = load("[window]\r\nColor=255\r\nLeft=1\r\n");
    // The Color of 99 passed in must not reach the file, which keeps its 255. Left is replaced
    // where it stands, after Color, and the missing keys are appended behind it. The two flags are
    // not named in the initializer and come out as 0.
    settings::writeWindow(file, {.Left = 5, .Top = 6, .Width = 7, .Height = 8, .Color = 99});
    EXPECT_EQ(file.serialize(),
              "[window]\r\nColor=255\r\nLeft=5\r\nTop=6\r\nWidth=7\r\nHeight=8\r\n"
              "StayOnTop=0\r\npumBsNone=0\r\n\r\n");
}

TEST(TocaletSettings, TheRoomOptionsReadAsOffAndOneBellFromAFileWithoutThem) {
    const TSettingsFile none = load("[Alarm0]\r\nMin=5\r\n[Config]\r\nSound=a.wav\r\n");
    EXPECT_FALSE(settings::readSwitch(none, settings::TSwitch::Remaining));
    EXPECT_FALSE(settings::readSwitch(none, settings::TSwitch::LongCount));
    for (int n = 0; n < 4; ++n) EXPECT_EQ(settings::readBells(none, n), 1);
    const settings::TAudienceSettings held{
        .Left = 1, .Top = 2, .Width = 3, .Height = 4, .Screen = "", .FullScreen = false};
    const settings::TAudienceSettings a = settings::readAudience(none, held);
    EXPECT_EQ(a.Left, 1);
    EXPECT_EQ(a.Height, 4);
    EXPECT_EQ(a.Screen, "");
    EXPECT_FALSE(a.FullScreen);

    const TSettingsFile set = load(
        "[config]\r\nremaining=1\r\nLongCount=1\r\n[Audience]\r\nLeft=-1920\r\nTop=10\r\n"
        "Width=800\r\nHeight=450\r\nScreen=HDMI-1\r\nFullScreen=1\r\n");
    EXPECT_TRUE(settings::readSwitch(set, settings::TSwitch::Remaining));
    EXPECT_TRUE(settings::readSwitch(set, settings::TSwitch::LongCount));
    const settings::TAudienceSettings b = settings::readAudience(set, held);
    EXPECT_EQ(b.Left, -1920);
    EXPECT_EQ(b.Top, 10);
    EXPECT_EQ(b.Width, 800);
    EXPECT_EQ(b.Height, 450);
    EXPECT_EQ(b.Screen, "HDMI-1");
    EXPECT_TRUE(b.FullScreen);
}

// Two rules act in turn: text that is no int32 becomes the default of 1, and a number that parsed
// is then clamped to 1 to 3. So 99 gives 3, but 99999999999 does not fit in 32 bits and gives 1.
TEST(TocaletSettings, BellsAreClampedToOneToThreeFromHostileValues) {
    const struct {
        const char* value;
        int bells;
    } cases[] = {{"1", 1},           {"2", 2},  {"3", 3},  {"0", 1},           {"-1", 1},
                 {"4", 3},           {"99", 3}, {"", 1},   {"two", 1},         {"$7FFFFFFF", 3},
                 {"-2147483648", 1}, {"$2", 2}, {" 3", 3}, {"99999999999", 1}, {"2.5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const TSettingsFile file = load(std::string("[Alarm2]\r\nBells=") + c.value + "\r\n");
        EXPECT_EQ(settings::readBells(file, 2), c.bells);
        // Slot 1 has no section in this text, so the count set for slot 2 must not leak into it.
        EXPECT_EQ(settings::readBells(file, 1), 1);
    }
}

TEST(TocaletSettings, OnlyTheRoomKeysThatWereSetAppearAndStayWhenClearedAgain) {
    const std::string before =
        "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=0\r\n\r\n"
        "[Config]\r\nSound=chimes.wav\r\n\r\n";
    TSettingsFile file = load(before);
    // A bell count the file already reads as is no change.
    for (int n = 0; n < 4; ++n) settings::writeBells(file, n, 1);
    settings::writeBells(file, 0, 0);
    EXPECT_EQ(file.serialize(), before);

    settings::writeSwitch(file, settings::TSwitch::Remaining, true);
    settings::writeBells(file, 1, 3);
    settings::writeSwitch(file, settings::TSwitch::Remaining, false);
    settings::writeBells(file, 1, 1);
    EXPECT_EQ(file.serialize(),
              "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=0\r\n"
              "Bells=1\r\n\r\n[Config]\r\nSound=chimes.wav\r\nRemaining=0\r\n\r\n");

    settings::writeSwitch(file, settings::TSwitch::LongCount, true);
    settings::writeAudience(
        file,
        {.Left = 5, .Top = 6, .Width = 700, .Height = 300, .Screen = "DP-2", .FullScreen = true});
    EXPECT_EQ(file.serialize(),
              "[Alarm0]\r\nMin=5\r\nSec=0\r\nChk=1\r\n\r\n[Alarm1]\r\nMin=10\r\nSec=0\r\nChk=0\r\n"
              "Bells=1\r\n\r\n[Config]\r\nSound=chimes.wav\r\nRemaining=0\r\nLongCount=1\r\n\r\n"
              "[Audience]\r\nLeft=5\r\nTop=6\r\nWidth=700\r\nHeight=300\r\nScreen=DP-2\r\n"
              "FullScreen=1\r\n\r\n");
    // The options' OK rewrites its own keys and leaves the others where they are.
    settings::writeOptions(file, settings::kNoAlarms, "chimes.wav");
    EXPECT_NE(file.serialize().find("Chk=0\r\nBells=1\r\n"), std::string::npos);
    EXPECT_TRUE(settings::readSwitch(file, settings::TSwitch::LongCount));
}

TEST(TocaletSettings, TheAudienceItemsReadAsTheirDefaultsAndOnlyAFlippedOneIsWritten) {
    const TSettingsFile none = load("[Audience]\r\nWidth=800\r\n");
    EXPECT_TRUE(settings::readAudienceItem(none, settings::TAudienceItem::Kind));
    EXPECT_TRUE(settings::readAudienceItem(none, settings::TAudienceItem::Share));
    EXPECT_FALSE(settings::readAudienceItem(none, settings::TAudienceItem::Next));
    EXPECT_FALSE(settings::readAudienceItem(none, settings::TAudienceItem::Clock));
    EXPECT_FALSE(settings::readAudienceItem(none, settings::TAudienceItem::End));

    TSettingsFile file = load("[Audience]\r\nWidth=800\r\n");
    settings::writeAudienceItem(file, settings::TAudienceItem::Clock, true);
    settings::writeAudienceItem(file, settings::TAudienceItem::Kind, false);
    EXPECT_EQ(file.serialize(), "[Audience]\r\nWidth=800\r\nShowClock=1\r\nShowKind=0\r\n\r\n");
    EXPECT_TRUE(settings::readAudienceItem(file, settings::TAudienceItem::Clock));
    EXPECT_FALSE(settings::readAudienceItem(file, settings::TAudienceItem::Kind));
}

TEST(TocaletSettings, TheNetworkSectionReadsAsItsDefaultsAndOnlyWhatIsSetIsWritten) {
    const struct {
        const char* name;
        const char* file;
        bool enabled;
        const char* address;
        std::int32_t port;
        bool open;
    } cases[] = {
        {"no section", "[Window]\r\nLeft=1\r\n", false, "", 8470, true},
        {"all set", "[Network]\r\nEnabled=1\r\nAddress=::1\r\nPort=9000\r\nOpenViewing=0\r\n", true,
         "::1", 9000, false},
        {"port 0", "[Network]\r\nPort=0\r\n", false, "", 8470, true},
        {"port beyond 65535", "[Network]\r\nPort=65536\r\n", false, "", 8470, true},
        {"port not a number", "[Network]\r\nPort=http\r\n", false, "", 8470, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const settings::TNetworkSettings n = settings::readNetwork(load(c.file));
        EXPECT_EQ(n.Enabled, c.enabled);
        EXPECT_EQ(n.Address, c.address);
        EXPECT_EQ(n.Port, c.port);
        EXPECT_EQ(n.OpenViewing, c.open);
        EXPECT_EQ(n.Token, "");
    }
    TSettingsFile file = load("[Window]\r\nLeft=1\r\n");
    settings::writeNetworkEnabled(file, true);
    settings::writeNetworkToken(file, "abc-_");
    EXPECT_EQ(file.serialize(),
              "[Window]\r\nLeft=1\r\n\r\n[Network]\r\nEnabled=1\r\nToken=abc-_\r\n\r\n");
    EXPECT_EQ(settings::readNetwork(file).Token, "abc-_");
}

TEST(TocaletSettings, AnyTextIsStoredOnOneLineAndReadsBackAsItWas) {
    const struct {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"plain Japanese", "あと5分", "あと5分"},
        {"line breaks", "まとめて\nください\r\n", "まとめて\\nください\\x0D\\n"},
        {"a backslash before n", "C:\\new", "C:\\\\new"},
        {"a planted section", "x\n[Window]\nLeft=1", "x\\n[Window]\\nLeft=1"},
        {"nul and escape", std::string("a\0b\x1b", 4), "a\\x00b\\x1B"},
        {"spaces at the ends", " mid dle\t", "\\x20mid dle\\x09"},
        {"a bare trailing backslash", "end\\", "end\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings::encodeLine(c.text), c.line);
        EXPECT_EQ(settings::decodeLine(c.line), c.text);
        TSettingsFile file = load("");
        settings::writeRecentMessages(file, {c.text, "next"});
        const TSettingsFile read = load(file.serialize());
        EXPECT_EQ(settings::readRecentMessages(read), (std::vector<std::string>{c.text, "next"}));
        EXPECT_EQ(read.ReadString("Window", "Left", "none"), "none");
    }
    // A hand-edited line with escapes that mean nothing reads as it stands.
    EXPECT_EQ(settings::decodeLine("\\q\\x4\\xZZ\\"), "\\q\\x4\\xZZ\\");
}

TEST(TocaletSettings, RecentMessagesAreTenAtMostAndRewriteOnlyWhatChanged) {
    const std::string kept = "[Config]\r\nSound=a.wav\r\n";
    TSettingsFile file = load(kept);
    EXPECT_TRUE(settings::readRecentMessages(file).empty());
    settings::writeRecentMessages(file, {});
    EXPECT_EQ(file.serialize(), kept + "\r\n");

    std::vector<std::string> many;
    for (int n = 0; n < 12; ++n) many.push_back("m" + std::to_string(n));
    settings::writeRecentMessages(file, many);
    const std::vector<std::string> read = settings::readRecentMessages(load(file.serialize()));
    EXPECT_EQ(read, std::vector<std::string>(many.begin(), many.begin() + 10));
    EXPECT_EQ(file.serialize().find("Recent11"), std::string::npos);
}

}  // namespace
