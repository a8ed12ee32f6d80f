// Copies the help pages into a folder, with invisible word boundaries (zero-width spaces) inside
// their Japanese text, so that Qt Help's full-text search, which splits words only at spaces and
// punctuation, finds Japanese words. A word stands where the script changes (kanji, hiragana,
// katakana); the index's keywords are kept whole wherever they appear. Titles and preformatted
// text stay as they are: they are shown or copied as text.
//
//     gen_help_pages PROJECT.qhp OUTPUT_FOLDER PAGE.html...

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

constexpr QChar kBoundary(0x200B);

enum class Script { Other, Kanji, Hiragana, Katakana };

Script scriptOf(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || u == 0x3005)
        return Script::Kanji;
    if (u >= 0x3041 && u <= 0x309F) return Script::Hiragana;
    // The middle dot U+30FB separates words itself.
    if (u >= 0x30A1 && u <= 0x30FF && u != 0x30FB) return Script::Katakana;
    return Script::Other;
}

bool japanese(const QString& word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(),
                                          [](QChar c) { return scriptOf(c) != Script::Other; });
}

// The Japanese words among the index's keywords, longest first.
QStringList keywordsOf(const QString& project) {
    static const QRegularExpression keyword(QStringLiteral("<keyword\\s+name=\"([^\"]*)\""));
    QStringList words;
    for (const auto& m : keyword.globalMatch(project)) {
        for (const QString& part : m.captured(1).split(u' ', Qt::SkipEmptyParts))
            if (part.size() > 1 && japanese(part) && !words.contains(part)) words << part;
    }
    std::sort(words.begin(), words.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return words;
}

// One run of text between tags.
QString withBoundaries(const QString& text, const QStringList& words) {
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    auto boundary = [&] {
        if (!out.isEmpty() && out.back() != kBoundary && scriptOf(out.back()) != Script::Other)
            out += kBoundary;
    };
    while (i < text.size()) {
        const QChar c = text[i];
        if (scriptOf(c) == Script::Other) {
            out += c;
            ++i;
            continue;
        }
        const auto word = std::find_if(words.begin(), words.end(), [&](const QString& w) {
            return QStringView(text).sliced(i).startsWith(w);
        });
        if (word != words.end()) {
            boundary();
            out += *word;
            i += word->size();
            if (i < text.size() && scriptOf(text[i]) != Script::Other) out += kBoundary;
            continue;
        }
        if (!out.isEmpty() && scriptOf(out.back()) != Script::Other &&
            scriptOf(out.back()) != scriptOf(c))
            boundary();
        out += c;
        ++i;
    }
    return out;
}

QString page(const QString& html, const QStringList& words) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression kept(QStringLiteral("^<(/?)(title|pre|style|script)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    bool keep = false;
    for (const auto& m : tag.globalMatch(html)) {
        const QString text = html.mid(at, m.capturedStart() - at);
        out += keep ? text : withBoundaries(text, words);
        out += m.captured();
        if (const auto k = kept.match(m.captured()); k.hasMatch()) keep = k.captured(1).isEmpty();
        at = m.capturedEnd();
    }
    out += withBoundaries(html.mid(at), words);
    return out;
}

bool readText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: gen_help_pages PROJECT.qhp OUTPUT_FOLDER PAGE.html...\n");
        return 2;
    }
    QString project;
    if (!readText(args[1], project)) {
        std::fprintf(stderr, "gen_help_pages: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QStringList words = keywordsOf(project);
    const QDir output(args[2]);
    for (const QString& input : args.mid(3)) {
        QString html;
        QFile out(output.filePath(QFileInfo(input).fileName()));
        if (!readText(input, html) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(page(html, words).toUtf8()) < 0) {
            std::fprintf(stderr, "gen_help_pages: cannot copy %s\n", qPrintable(input));
            return 1;
        }
    }
    return 0;
}
