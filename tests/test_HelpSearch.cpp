#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const QString kDocs = QStringLiteral("qthelp://org.tocalet.help/doc/");

// The built help, copied: the search engine writes its index beside the collection.
class HelpSearch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QDir bin(QCoreApplication::applicationDirPath());
        // The pages are in the .qch file and the collection only refers to it, so both have to be
        // in the folder before the engine opens.
        for (const char* name : {"Tocalet.hlp", "tocalet.qch"})
            ASSERT_TRUE(QFile::copy(bin.filePath(QString::fromLatin1(name)),
                                    dir.filePath(QString::fromLatin1(name))))
                << name;
        engine = std::make_unique<QHelpEngine>(dir.filePath(QStringLiteral("Tocalet.hlp")));
        ASSERT_TRUE(engine->setupData()) << engine->error().toStdString();
    }

    // The pages the full-text search finds for a term, by file name.
    QStringList pagesFound(const QString& term) {
        QHelpSearchEngine* search = engine->searchEngine();
        // The search runs in the background and reports by signal. The spy has to exist before the
        // search starts, or an early signal would be missed and the wait would run its full 30
        // seconds.
        QSignalSpy done(search, &QHelpSearchEngine::searchingFinished);
        search->search(term);
        if (!done.wait(30'000)) ADD_FAILURE() << "the search did not finish";
        QStringList pages;
        for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
            pages << r.url().toString().remove(kDocs);
        return pages;
    }

    // Builds the index and waits up to a minute for it, as this too runs in the background. It has
    // to come before pagesFound(), which searches that index.
    void index() {
        QHelpSearchEngine* search = engine->searchEngine();
        QSignalSpy done(search, &QHelpSearchEngine::indexingFinished);
        search->reindexDocumentation();
        ASSERT_TRUE(done.wait(60'000)) << "the search index was not built";
    }

    // Declared before the engine and so destroyed after it: the engine's files are in this folder.
    QTemporaryDir dir;
    std::unique_ptr<QHelpEngine> engine;
};

TEST_F(HelpSearch, JapaneseWordsAreFoundOnTheirPages) {
    index();
    const struct {
        const char* term;
        const char* page;
    } cases[] = {
        {"点滅", "alarms.html"},          {"音", "alarms.html"},
        {"アラーム", "alarms.html"},      {"オリーブ", "alarms.html"},
        {"キーボード", "keyboard.html"},  {"設定ファイル", "settings.html"},
        {"常に前面表示", "window.html"},  {"経過時間", "stopwatch.html"},
        {"区切り文字", "stopwatch.html"}, {"鳴らす", "options.html"},
        {"右クリック", "index.html"},     {"参照", "options.html"},
        {"通知", "extras.html"},          {"リモコン", "extras.html"},
        {"残り時間", "extras.html"},      {"超過時間", "extras.html"},
        {"試験", "extras.html"},          {"大きな表示", "extras.html"},
        {"全画面表示", "extras.html"},    {"回数", "options.html"},
        {"予鈴", "options.html"},
    };
    // The page only has to be among those found, since a word may well appear on others too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const QStringList pages = pagesFound(QString::fromUtf8(c.term));
        EXPECT_TRUE(pages.contains(QString::fromUtf8(c.page))) << pages.join(u' ').toStdString();
    }
    // Not just one page: every page but the keyboard's speaks of the alarms.
    EXPECT_EQ(pagesFound(QStringLiteral("アラーム")).size(), 7);
}

// The boundaries are invisible in the text, but would show in a page's title and be copied
// with an example.
TEST_F(HelpSearch, TitlesAndExamplesHoldNoWordBoundaries) {
    const QStringList pages = {"index.html",  "stopwatch.html", "alarms.html", "options.html",
                               "window.html", "keyboard.html",  "extras.html", "settings.html"};
    // The \1 asks for the closing tag of the same kind as the opening one, and the lazy .*? stops
    // at the first of them, so two examples are not joined into one match. The dot also matches
    // line ends, for examples of several lines.
    static const QRegularExpression kept(QStringLiteral("<(title|pre)>(.*?)</\\1>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = QString::fromUtf8(engine->fileData(QUrl(kDocs + page)));
        ASSERT_FALSE(html.isEmpty());
        // U+200B, the zero-width space, marks the boundaries. A page without it would pass the
        // check below and prove nothing, so its presence is required first.
        EXPECT_TRUE(html.contains(QChar(0x200B))) << "no word boundaries in the page";
        for (const auto& m : kept.globalMatch(html))
            EXPECT_FALSE(m.captured(2).contains(QChar(0x200B))) << m.captured(1).toStdString();
    }
}

// The audience display's keys, each in a row of the keyboard page's section of its own with
// what it does, and found from the index.
TEST_F(HelpSearch, TheKeyboardPageListsTheAudienceDisplaysKeys) {
    const QString html =
        QString::fromUtf8(engine->fileData(QUrl(kDocs + "keyboard.html"))).remove(QChar(0x200B));
    const qsizetype start = html.indexOf(QStringLiteral("<h2 id=\"audience\">大きな表示</h2>"));
    ASSERT_GE(start, 0) << "no section for the audience display";
    const QString section =
        html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
    static const QRegularExpression row(QStringLiteral("<tr><td>(.*?)</td><td>(.*?)</td></tr>"));
    QHash<QString, QString> rows;
    for (const auto& m : row.globalMatch(section)) rows.insert(m.captured(1), m.captured(2));
    const struct {
        const char* keys;
        const char* does;
    } cases[] = {
        {"Space", "開始または停止"},
        {"R、Backspace", "リセット"},
        {"F11、ダブルクリック", "全画面表示にします"},
        {"Esc", "全画面表示を終わります"},
        {"右クリック、メニュー キー", "<b>閉じる(C)</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(rows.contains(QString::fromUtf8(c.keys))) << section.toStdString();
        EXPECT_TRUE(rows.value(QString::fromUtf8(c.keys)).contains(QString::fromUtf8(c.does)))
            << rows.value(QString::fromUtf8(c.keys)).toStdString();
    }
    for (const char* word : {"F11", "Backspace", "ダブルクリック"}) {
        SCOPED_TRACE(word);
        const QList<QHelpLink> links = engine->documentsForKeyword(QString::fromUtf8(word));
        ASSERT_FALSE(links.isEmpty());
        EXPECT_EQ(links.front().url.toString(), kDocs + "keyboard.html#audience");
    }
}

// The menu's texts as the layout file has them, without access keys and the trailing dots:
// each is a keyword of the index that leads to a page.
TEST_F(HelpSearch, TheIndexHoldsEveryMenuItemsText) {
    QFile layout(QStringLiteral(TOCALET_MAIN_LAYOUT));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&layout));
    QStringList texts;
    // Gives the named property of an action or menu, or an empty text when the element lacks it or
    // is marked as not visible. Only direct children are read, so a menu does not take up the
    // properties of the items inside it.
    auto shown = [](const QDomElement& e, const char* property) {
        QString text;
        bool visible = true;
        for (QDomElement p = e.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property"))) {
            if (p.attribute(QStringLiteral("name")) == QLatin1String(property)) text = p.text();
            if (p.attribute(QStringLiteral("name")) == QStringLiteral("visible"))
                visible = p.text() != QStringLiteral("false");
        }
        return visible ? text : QString();
    };
    // The search by tag name covers the whole document, at any depth. Menus are widgets in the
    // layout, so they are picked out by class and have their text in the title.
    const QDomNodeList actions = doc.elementsByTagName(QStringLiteral("action"));
    for (int i = 0; i < actions.size(); ++i) texts << shown(actions.at(i).toElement(), "text");
    const QDomNodeList menus = doc.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < menus.size(); ++i)
        if (menus.at(i).toElement().attribute(QStringLiteral("class")) == QStringLiteral("QMenu"))
            texts << shown(menus.at(i).toElement(), "title");
    // Drops the hidden and untitled entries, for which shown() gave an empty text.
    texts.removeAll(QString());
    // A lower limit, so that the loop below cannot pass by having next to nothing to check.
    ASSERT_GE(texts.size(), 9) << texts.join(u'|').toStdString();

    // Removes an access key in brackets and three dots at the very end: 設定(&S)... would become 設定.
    // Dots elsewhere in a text stay.
    static const QRegularExpression decoration(QStringLiteral("\\(&.\\)|\\.\\.\\.$"));
    for (QString text : texts) {
        text.remove(decoration);
        SCOPED_TRACE(text.toStdString());
        const QList<QHelpLink> links = engine->documentsForKeyword(text);
        // Fatal, because the next check opens the first link. That check then makes sure that the
        // link leads to a page with contents.
        ASSERT_FALSE(links.isEmpty());
        EXPECT_FALSE(engine->fileData(links.front().url).isEmpty())
            << links.front().url.toString().toStdString();
    }
}

}  // namespace
