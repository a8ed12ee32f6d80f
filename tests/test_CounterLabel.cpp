// The counter measures its text anew only when more than digits change, and only in a font whose
// digits are all equally wide.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <optional>

#include "ui/CounterLabel.h"

namespace {

bool evenDigits(const QFont& font) {
    const QFontMetrics m(font);
    for (char c = '1'; c <= '9'; ++c)
        if (m.horizontalAdvance(QLatin1Char(c)) != m.horizontalAdvance(QLatin1Char('0')))
            return false;
    return true;
}

// A font of this machine that the test wants, at the counter's size, if there is one.
std::optional<QFont> findFont(bool wantEvenDigits) {
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        QFont font(family);
        font.setPixelSize(24);
        if (evenDigits(font) == wantEvenDigits) return font;
    }
    return std::nullopt;
}

// A size the counter's text does not have: the counter keeps it until it measures again.
const QSize kStale(3, 3);

TEST(CounterLabel, ShowsAndNamesTheCountAndSaysWhenItWasShownAlready) {
    ui::TCounterLabel counter;
    EXPECT_TRUE(counter.setCount(QStringLiteral("00:00")));
    EXPECT_EQ(counter.text(), QStringLiteral("00:00"));
    EXPECT_EQ(counter.accessibleName(), QStringLiteral("経過時間 00:00"));
    EXPECT_EQ(counter.size(), counter.sizeHint());
    counter.resize(kStale);
    EXPECT_FALSE(counter.setCount(QStringLiteral("00:00")));
    EXPECT_EQ(counter.size(), kStale);
    EXPECT_TRUE(counter.setCount(QStringLiteral("00:01")));
    EXPECT_EQ(counter.accessibleName(), QStringLiteral("経過時間 00:01"));
}

TEST(CounterLabel, MeasuresAgainOnlyWhenMoreThanDigitsChange) {
    const auto font = findFont(true);
    if (!font) GTEST_SKIP() << "no font with equally wide digits";
    ui::TCounterLabel counter;
    counter.setFont(*font);
    counter.setCount(QStringLiteral("00:59"));
    const struct {
        const char* count;
        bool measured;
    } steps[] = {
        {"01:00", false}, {"59:59", false}, {"59.59", true},   // another separator
        {"5959", true},   {"0000", false},  {"100:00", true},  // a longer text
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.count);
        counter.resize(kStale);
        counter.setCount(QString::fromUtf8(s.count));
        EXPECT_EQ(counter.text(), QString::fromUtf8(s.count));
        EXPECT_EQ(counter.size(), s.measured ? counter.sizeHint() : kStale);
    }
}

TEST(CounterLabel, InAFontOfUnevenDigitsMeasuresEveryNewCount) {
    const auto font = findFont(false);
    if (!font) GTEST_SKIP() << "no font with digits of different widths";
    ui::TCounterLabel counter;
    counter.setFont(*font);
    counter.setCount(QStringLiteral("00:10"));
    for (const char* count : {"00:11", "00:12", "01:11"}) {
        SCOPED_TRACE(count);
        counter.resize(kStale);
        counter.setCount(QString::fromUtf8(count));
        EXPECT_EQ(counter.size(), counter.sizeHint());
    }
}

TEST(CounterLabel, ANewFontMeasuresTheCountShownAtOnce) {
    ui::TCounterLabel counter;
    counter.setCount(QStringLiteral("12:34"));
    const QSize before = counter.size();
    QFont bigger = counter.font();
    bigger.setPixelSize(48);
    counter.setFont(bigger);
    EXPECT_EQ(counter.size(), counter.sizeHint());
    EXPECT_NE(counter.size(), before);
}

}  // namespace
