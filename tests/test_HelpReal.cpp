#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <optional>

#include "fakes/ErrorBoxProbe.h"
#include "platform/AssistantHelp.h"
#include "support/RealProgram.h"

namespace {

using platform::HelpRequest;
using platform::TAssistantHelp;
using platform::THelpCommand;

const QString kHelpTitle = QStringLiteral("Tocalet ヘルプ");
const QString kOptionsPage = QStringLiteral("qthelp://org.tocalet.help/doc/options.html");
const QString kStartPage = QStringLiteral("qthelp://org.tocalet.help/doc/index.html");

// The file name becomes UTF-8 here, so a path that is not valid UTF-8 has to be put into a
// HelpRequest directly.
HelpRequest request(THelpCommand command, std::uint32_t data, const QString& file) {
    return {command, data, file.toStdString()};
}

// Collects the notices in place of message boxes. The callback holds a pointer to this object, so
// a recorder must stay where it is and outlive the help object that uses its options; the tests
// declare it first for that reason.
struct Recorder {
    QStringList notes;
    TAssistantHelp::Options options(const QString& program = TAssistantHelp::defaultProgram()) {
        TAssistantHelp::Options o;
        o.program = program;
        o.notify = [this](const QString& text) { notes << text; };
        return o;
    }
};

TEST(AssistantHelp, AMissingHelpFileIsToldOnceAndStartsNothing) {
    const QString missing = QStringLiteral("/nonexistent/tocalet/Tocalet.hlp");
    const struct {
        const char* name;
        THelpCommand command;
        std::uint32_t data;
        QString file;
    } cases[] = {
        {"contents", THelpCommand::Finder, 0, missing},
        {"keyword search", THelpCommand::Key, 0, missing},
        {"options topic", THelpCommand::Context, 9, missing},
        {"no file named", THelpCommand::Finder, 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        TAssistantHelp help(recorder.options());
        help.send(request(c.command, c.data, c.file));
        // Fatal, because the next lines take the first notice, which an empty list does not have.
        ASSERT_EQ(recorder.notes.size(), 1);
        EXPECT_EQ(recorder.notes.front(), TAssistantHelp::missingFileText(c.file));
        // Any text contains the empty string, so without a file name this check would prove
        // nothing.
        if (!c.file.isEmpty()) {
            EXPECT_TRUE(recorder.notes.front().contains(c.file));
        }
        EXPECT_FALSE(help.running());
    }
}

TEST(AssistantHelp, AMissingEngineProgramIsToldOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString collection = dir.filePath(QStringLiteral("Tocalet.hlp"));
    const QString notExecutable = dir.filePath(QStringLiteral("assistant"));
    // Both files are created empty and without execute permission. An empty collection is no
    // readable help either, yet the notice expected below is about the program, so a bad program
    // has to be reported ahead of a bad help file.
    for (const QString& file : {collection, notExecutable}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QString program;
    } cases[] = {
        {"no such file", QStringLiteral("/nonexistent/qt6/bin/assistant")},
        {"a file that cannot run", notExecutable},
        {"a folder", dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        TAssistantHelp help(recorder.options(c.program));
        help.send(request(THelpCommand::Finder, 0, collection));
        ASSERT_EQ(recorder.notes.size(), 1);
        EXPECT_EQ(recorder.notes.front(), TAssistantHelp::missingProgramText(c.program));
        EXPECT_TRUE(recorder.notes.front().contains(c.program));
        EXPECT_FALSE(help.running());
    }
}

// Files whose name says help but that Qt Help cannot read: the engine would open on them
// with nothing to show.
TEST(AssistantHelp, ACorruptHelpFileIsToldAsMissingAndStartsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile built(QCoreApplication::applicationDirPath() + QStringLiteral("/Tocalet.hlp"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << built.fileName().toStdString();
    const QByteArray real = built.readAll();
    // Makes sure that the cuts below really lose something: half of more than 8192 bytes is still
    // more than the 4096 of the next case, and both are short of the whole.
    ASSERT_GT(real.size(), 8192);
    QByteArray garbage;
    // A fixed sequence, so that each run sees the same bytes: 13, then (7919 + 13) % 251 = 151,
    // then 38, repeating after 251 bytes. The largest product, 8191 * 7919, is about 65 million
    // and fits an int.
    for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage bytes", garbage},
        {"the built help cut to its first half", real.left(real.size() / 2)},
        {"the built help cut to its first page", real.left(4096)},
        {"an SQLite header and nothing after it", real.left(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("Tocalet.hlp"));
        // Each case overwrites the same path, so the contents are what differs from one to the
        // next, and the new recorder and help object carry nothing over.
        support::writeFile(file, c.bytes);
        Recorder recorder;
        TAssistantHelp help(recorder.options());
        help.send(request(THelpCommand::Finder, 0, file));
        // Comparing the whole list checks the number of notices and their text together.
        EXPECT_EQ(recorder.notes, QStringList{TAssistantHelp::missingFileText(file)});
        EXPECT_FALSE(help.running());
    }
}

TEST(AssistantHelp, QuitWithNoEngineRunningDoesNothing) {
    Recorder recorder;
    TAssistantHelp help(recorder.options());
    help.send(request(THelpCommand::Quit, 0, QString()));
    EXPECT_TRUE(recorder.notes.isEmpty());
    EXPECT_FALSE(help.running());
}

TEST(AssistantHelp, TellsByAWarningBoxUnlessToldOtherwise) {
    // Built without options, so no callback takes the notice and it comes up as a box. The request
    // has to be made inside the probe's run, which records that box.
    TAssistantHelp help;
    const QString missing = QStringLiteral("/nonexistent/Tocalet.hlp");
    ErrorBoxProbe probe;
    probe.run([&] { help.send(request(THelpCommand::Context, 9, missing)); });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_EQ(probe.icon, QMessageBox::Warning);
    EXPECT_EQ(probe.text, TAssistantHelp::missingFileText(missing));
}

// Where the help window goes beside the strip on a 1280 x 800 screen, in outer pixels.
TEST(AssistantHelp, TheHelpWindowLeavesTheStripInSightWhereTheScreenHasRoom) {
    const QRect screen(0, 0, 1280, 800);
    const QSize wanted(962, 685), least(802, 505);
    const struct {
        const char* name;
        QRect strip;
        QRect placed;
    } cases[] = {
        {"off the centred place: centred", {0, 0, 100, 50}, {159, 57, 962, 685}},
        {"room on the right, a little narrower", {100, 116, 235, 81}, {335, 57, 945, 685}},
        {"room below, shorter", {300, 116, 235, 81}, {159, 197, 962, 603}},
        {"bottom right: the left", {1040, 690, 235, 81}, {78, 57, 962, 685}},
        {"in the middle: no room, covers it", {520, 360, 235, 81}, {318, 57, 962, 685}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TAssistantHelp::placeBeside(wanted, least, c.strip, screen), c.placed);
    }
}

// The real engine on the test's X server. Its copy of the collection goes to a data folder
// of the test's own; the collection is the one the build put beside the program.
class RealEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        // Saved before either variable is overwritten, in the order in which TearDown() puts them
        // back.
        saved_ = {qgetenv("XDG_DATA_HOME"), qgetenv("QT_QPA_PLATFORM")};
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        // This process draws offscreen; the engine it starts must reach the display.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", saved_.first);
        restore("QT_QPA_PLATFORM", saved_.second);
    }
    static void restore(const char* name, const QByteArray& value) {
        // qgetenv() gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Only the first is unset again, so the two cases are not mixed
        // up.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    static QString builtCollection() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Tocalet.hlp");
    }

    // The built help, copied into a new folder, as a copied (and perhaps renamed) program
    // would have it: the collection takes the program's name, its pages keep theirs.
    QString copyOfTheHelp(QTemporaryDir& into,
                          const QString& collection = QStringLiteral("Tocalet.hlp")) {
        // The collection finds its pages by the name of the .qch file beside it, so both files are
        // copied and only the collection may take another name.
        const QDir bin(QCoreApplication::applicationDirPath());
        EXPECT_TRUE(
            QFile::copy(bin.filePath(QStringLiteral("Tocalet.hlp")), into.filePath(collection)));
        EXPECT_TRUE(QFile::copy(bin.filePath(QStringLiteral("tocalet.qch")),
                                into.filePath(QStringLiteral("tocalet.qch"))));
        return into.filePath(collection);
    }

    TAssistantHelp::Options options() {
        TAssistantHelp::Options o;
        // The notices go into the fixture, which outlives the help objects made in a test body, so
        // the captured pointer stays valid for them.
        o.notify = [this](const QString& text) { notes << text; };
        return o;
    }

    // Looks again for up to ten seconds, as the window appears some time after the process starts.
    // The result is the id of the first visible window of that process with a title, or nothing
    // when the time is up.
    static std::optional<QString> engineWindow(const TAssistantHelp& help) {
        return RealProgram::waitFor(
            [&]() -> std::optional<QString> {
                // The process id is asked for again at each try. The pattern "." matches a name of
                // at least one character. The tool prints one id per line, and an empty answer
                // gives no ids and leads to another try.
                const QString ids = RealProgram::run(
                    QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid",
                                                QString::number(help.processId()), "--name", "."});
                for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
                    if (!title(id).isEmpty()) return id;
                return std::nullopt;
            },
            10000);
    }

    static QString title(const QString& id) { return RealProgram::title(id); }

    // Closes the help window as its close box does; the engine then writes down the pages
    // it shows, which QProcess::terminate() would not let it do.
    static bool closeWindow(TAssistantHelp& help, const QString& window) {
        RealProgram::closeWindow(window);
        // Waiting for the process to end matters to the callers: the pages are written down during
        // closing, so reading the collection earlier could find the old ones. False means that the
        // engine was still running after ten seconds.
        return RealProgram::waitFor([&] { return !help.running(); }, 10000);
    }

    // The pages the engine showed when it was last closed, from its copy of the collection.
    static QString lastShownPages(const QString& cachedCollection) {
        // Stays empty if the collection cannot be opened or holds no such setting, and so matches
        // none of the pages the tests expect.
        QString pages;
        {
            // The connection and the query live in an inner block because removeDatabase() must
            // come after both are destroyed; Qt warns about a connection still in use otherwise.
            // Removing it frees the name "cached" for the next call.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cached"));
            db.setDatabaseName(cachedCollection);
            if (db.open()) {
                QSqlQuery q(QStringLiteral("SELECT Value FROM SettingsTable WHERE "
                                           "Key = 'LastShownPages'"),
                            db);
                // The query already ran when it was constructed with its text, so next() only
                // steps to the first row.
                if (q.next()) pages = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cached"));
        return pages;
    }

    // Makes one request of a fresh engine, checks its window, closes it, and tells the page.
    QString pageShownFor(THelpCommand command, std::uint32_t data, const QString& collection,
                         TAssistantHelp::Options o) {
        // A new object for each call, so the page comes from an engine started for this request
        // and not from one already showing something else.
        TAssistantHelp help(std::move(o));
        help.send(request(command, data, collection));
        EXPECT_TRUE(help.running());
        const auto window = engineWindow(help);
        // Reported without ending the test, since this method returns a value and the fatal
        // assertions need a void function. The empty result then fails the caller's comparison
        // too.
        if (!window) {
            ADD_FAILURE() << "no help window appeared";
            return {};
        }
        // Closing has to come before the next line, which reads what the engine wrote down as it
        // closed.
        EXPECT_TRUE(closeWindow(help, *window));
        return lastShownPages(help.cachedCollectionPath(collection));
    }

    // The engine's data folder for one test. gtest builds a new fixture for each test, so no
    // cached collection is passed from one to another.
    QTemporaryDir data_;
    std::pair<QByteArray, QByteArray> saved_;
    QStringList notes;
};

// A shell script standing in for the engine program.
QString standInEngine(const QTemporaryDir& dir, int n, const QByteArray& script) {
    // The number gives each script a file of its own, such as engine1 and engine2, and the notices
    // compared later name that file.
    const QString program = dir.filePath(QStringLiteral("engine%1").arg(n));
    support::writeFile(program, script);
    // The execute permission is added to those the file already has; without it the script would
    // count as a program that cannot run, which is another case.
    EXPECT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    return program;
}

// Stand-ins for an engine that cannot run (a missing library, no display): each request is
// told, rather than the engine being started again in silence. No display is needed; the
// fixture keeps the engine's data folder in the test.
TEST_F(RealEngine, AnEngineThatFailsAtOnceIsToldAsMissingAtEachRequest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString collection = QCoreApplication::applicationDirPath() + "/Tocalet.hlp";
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"exits with a failure", "#!/bin/sh\nexit 1\n"},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = standInEngine(dir, ++n, c.script);
        Recorder recorder;
        TAssistantHelp help(recorder.options(program));
        for (int request = 1; request <= 2; ++request) {
            // The loop variable hides the helper function of the same name, hence the leading
            // colons.
            help.send(::request(THelpCommand::Finder, 0, collection));
            // The script does start, so the failure is known only after send() has returned. The
            // wait wants both the notice and the end of the process, so that the second request
            // starts from a stopped engine and brings the count from 1 to 2.
            EXPECT_TRUE(RealProgram::waitFor(
                [&] { return recorder.notes.size() == request && !help.running(); }, 10000))
                << recorder.notes.join('\n').toStdString();
        }
        EXPECT_EQ(recorder.notes, QStringList(2, TAssistantHelp::missingProgramText(program)));
    }
}

// An engine that ends later, or with success (its window closed), has shown its help.
TEST_F(RealEngine, AnEngineThatEndsWellOrLateIsNotTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString collection = QCoreApplication::applicationDirPath() + "/Tocalet.hlp";
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"exits at once with success", "#!/bin/sh\nexit 0\n"},
        {"fails after two seconds", "#!/bin/sh\nsleep 2\nexit 1\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = standInEngine(dir, ++n, c.script);
        Recorder recorder;
        TAssistantHelp help(recorder.options(program));
        help.send(request(THelpCommand::Finder, 0, collection));
        EXPECT_TRUE(RealProgram::waitFor([&] { return !help.running(); }, 10000));
        EXPECT_TRUE(recorder.notes.isEmpty()) << recorder.notes.join('\n').toStdString();
    }
}

TEST_F(RealEngine, EachRequestShowsTheHelpWindowAndItsPage) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(QFileInfo::exists(builtCollection())) << builtCollection().toStdString();
    // Contents and keyword search both end at the start page, while topic 9 leads to the options
    // page. A request that lost its topic would therefore show up as the wrong page.
    const struct {
        const char* name;
        THelpCommand command;
        std::uint32_t data;
        QString page;
    } cases[] = {
        {"contents: the first page", THelpCommand::Finder, 0, kStartPage},
        {"keyword search", THelpCommand::Key, 0, kStartPage},
        {"options topic", THelpCommand::Context, 9, kOptionsPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAssistantHelp help(options());
        help.send(request(c.command, c.data, builtCollection()));
        ASSERT_TRUE(help.running());
        // The wrapper holds the canonical path, with symbolic links resolved, so the expected path
        // is resolved in the same way.
        EXPECT_EQ(help.collection(), QFileInfo(builtCollection()).canonicalFilePath());
        const auto window = engineWindow(help);
        ASSERT_TRUE(window.has_value()) << "no help window appeared";
        EXPECT_EQ(title(*window), kHelpTitle);
        // Where the engine keeps its copy is where stale copies are looked for.
        EXPECT_TRUE(QFileInfo::exists(help.cachedCollectionPath(builtCollection())));
        // Fatal, because the pages read next are written down only when the window closes.
        ASSERT_TRUE(closeWindow(help, *window));
        EXPECT_EQ(lastShownPages(help.cachedCollectionPath(builtCollection())), c.page);
    }
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

// Under an English locale too, the engine's own texts are Japanese (it reads the language from
// its environment), and its window is wide enough for the pages beside the contents pane.
TEST_F(RealEngine, TheEngineSpeaksJapaneseWhateverTheLocaleAndOpensWide) {
    REQUIRE_DISPLAY();
    const std::pair<QByteArray, QByteArray> locale{qgetenv("LANG"), qgetenv("LANGUAGE")};
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "en_US:en");
    TAssistantHelp help(options());
    help.send(request(THelpCommand::Finder, 0, builtCollection()));
    // The child got its copy of the environment when it started, so this process can go back to
    // its own values now. Doing it ahead of the fatal checks means that a failure there cannot
    // leave the changed locale to later tests.
    restore("LANG", locale.first);
    restore("LANGUAGE", locale.second);
    ASSERT_TRUE(help.running());
    const auto window = engineWindow(help);
    ASSERT_TRUE(window.has_value()) << "no help window appeared";
    EXPECT_EQ(title(*window), kHelpTitle);
    QFile environ(QStringLiteral("/proc/%1/environ").arg(help.processId()));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    // Linux lists the environment a process started with as NAME=value entries separated by null
    // bytes.
    const QList<QByteArray> variables = environ.readAll().split('\0');
    EXPECT_TRUE(variables.contains("LANGUAGE=ja"));
    // LANG passes through as it was set above, so the language is changed by LANGUAGE alone.
    EXPECT_TRUE(variables.contains("LANG=C"));
    // The engine's own first width was 554 pixels.
    EXPECT_GE(RealProgram::clientRect(*window).width(), 800);
    ASSERT_TRUE(closeWindow(help, *window));
}

TEST_F(RealEngine, QuitEndsTheEngine) {
    REQUIRE_DISPLAY();
    TAssistantHelp help(options());
    help.send(request(THelpCommand::Finder, 0, builtCollection()));
    ASSERT_TRUE(engineWindow(help).has_value());
    // Taken while the engine runs, to look for that process after the quit.
    const qint64 pid = help.processId();

    help.send(request(THelpCommand::Quit, 0, QString()));
    // Checked with no wait in between: send() has to return with the engine already ended.
    EXPECT_FALSE(help.running());
    // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but
    // has not been waited for still counts as existing, so this also requires that the wrapper has
    // collected it.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the engine process is still there";
    // A second quit finds no engine and has to pass without a notice.
    help.send(request(THelpCommand::Quit, 0, QString()));
    EXPECT_FALSE(help.running());
    EXPECT_TRUE(notes.isEmpty());
}

TEST_F(RealEngine, SameFileKeepsTheEngineAnotherFileRestartsIt) {
    REQUIRE_DISPLAY();
    QTemporaryDir first, second;
    // Both copies have the same file name in different folders, so a comparison by name alone
    // would wrongly keep the first engine for the second file.
    const QString one = copyOfTheHelp(first);
    const QString two = copyOfTheHelp(second);
    TAssistantHelp help(options());

    help.send(request(THelpCommand::Finder, 0, one));
    ASSERT_TRUE(engineWindow(help).has_value());
    const qint64 pid = help.processId();
    // Other commands for the same file go to the running engine, so the process id stays the same.
    help.send(request(THelpCommand::Context, 9, one));
    help.send(request(THelpCommand::Key, 0, one));
    EXPECT_EQ(help.processId(), pid) << "the same help file restarted the engine";

    help.send(request(THelpCommand::Finder, 0, two));
    ASSERT_TRUE(help.running());
    EXPECT_NE(help.processId(), pid);
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "the first engine is still there";
    EXPECT_EQ(help.collection(), QFileInfo(two).canonicalFilePath());
    const auto window = engineWindow(help);
    ASSERT_TRUE(window.has_value());

    // An engine the user has closed is started again by the next request.
    ASSERT_TRUE(closeWindow(help, *window));
    help.send(request(THelpCommand::Context, 9, two));
    EXPECT_TRUE(help.running());
    EXPECT_TRUE(engineWindow(help).has_value());
    EXPECT_TRUE(notes.isEmpty());
}

// The engine keeps one copy per collection file name; a copy made from a program that has
// since gone points at missing pages and shows nothing (and leaves the pages last written
// down as they were, so the two showings ask for different pages).
TEST_F(RealEngine, HelpBesideAnotherCopyOfTheProgramShowsItsPages) {
    REQUIRE_DISPLAY();
    // Held by pointer so that the folder can be deleted halfway through the test, between the two
    // showings.
    auto gone = std::make_unique<QTemporaryDir>();
    const QString first = copyOfTheHelp(*gone);
    EXPECT_EQ(pageShownFor(THelpCommand::Finder, 0, first, options()), kStartPage);
    gone.reset();

    QTemporaryDir moved;
    const QString second = copyOfTheHelp(moved);
    EXPECT_EQ(pageShownFor(THelpCommand::Context, 9, second, options()), kOptionsPage);

    // A renamed program's collection still finds the pages beside it.
    QTemporaryDir renamed;
    // The cached copy goes by the collection's file name, so this one starts with no pages noted
    // from the showings above and the options page can be asked for again. The second dot checks
    // that a name is not cut at the wrong place.
    const QString third = copyOfTheHelp(renamed, QStringLiteral("timer.new.hlp"));
    EXPECT_EQ(pageShownFor(THelpCommand::Context, 9, third, options()), kOptionsPage);
    EXPECT_TRUE(notes.isEmpty());
}

// A folder whose name is Latin-1 bytes, which is no UTF-8: no QString names it, yet its help
// shows.
TEST_F(RealEngine, HelpInAFolderNamedInLatin1ShowsItsPages) {
    REQUIRE_DISPLAY();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    namespace fs = std::filesystem;
    // In UTF-8 the byte 0xE9 opens a sequence of three bytes, and here nothing follows it, so the
    // name cannot be decoded. The path is put together from bytes for that reason.
    const fs::path folder = fs::path(QFile::encodeName(base.path()).toStdString()) / "caf\xe9";
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path bin = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    for (const char* name : {"Tocalet.hlp", "tocalet.qch"})
        fs::copy_file(bin / name, folder / name);
    // QTemporaryDir cannot name what is inside it either.
    struct RemoveAll {
        fs::path path;
        ~RemoveAll() { fs::remove_all(path); }
    } cleanup{folder};
    const std::string collection = (folder / "Tocalet.hlp").string();
    {
        TAssistantHelp help(options());
        // Built directly from the byte string; the request() helper would take the path through a
        // QString and lose the last letter of the folder.
        help.send({THelpCommand::Context, 9, collection});
        ASSERT_TRUE(help.running()) << notes.join('\n').toStdString();
        const qint64 pid = help.processId();
        // The engine is kept for this second request, and the check at the end still expects the
        // options page to be the one written down.
        help.send({THelpCommand::Finder, 0, collection});
        EXPECT_EQ(help.processId(), pid) << "the same help file restarted the engine";
        const auto window = engineWindow(help);
        ASSERT_TRUE(window.has_value()) << "no help window appeared";
        EXPECT_EQ(title(*window), kHelpTitle);
        ASSERT_TRUE(closeWindow(help, *window));
        // The bare name is enough, because the cached copy depends on the collection's file name
        // and not on its folder.
        EXPECT_EQ(lastShownPages(help.cachedCollectionPath(QStringLiteral("Tocalet.hlp"))),
                  kOptionsPage);
    }
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

// Help rebuilt in place, with the options topic moved to another page: the new page shows.
TEST_F(RealEngine, ChangedHelpShowsTheNewPages) {
    REQUIRE_DISPLAY();
    QTemporaryDir dir;
    const QString collection = dir.filePath(QStringLiteral("Sample.hlp"));
    // Writes the sources and runs the help generator over them, replacing the collection at the
    // same path. The argument is the page that keyword id 9 refers to, which is the topic the
    // requests below ask for.
    const auto build = [&](const char* topicPage) {
        const auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        write(QStringLiteral("one.html"), "<html><head><title>one</title></head></html>");
        write(QStringLiteral("two.html"), "<html><head><title>two</title></head></html>");
        write(QStringLiteral("sample.qhp"),
              QByteArray("<?xml version=\"1.0\"?><QtHelpProject version=\"1.0\">"
                         "<namespace>org.tocalet.sample</namespace>"
                         "<virtualFolder>doc</virtualFolder><filterSection>"
                         "<toc><section title=\"one\" ref=\"one.html\"/></toc>"
                         "<keywords><keyword name=\"topic\" id=\"9\" ref=\"") +
                  topicPage +
                  "\"/></keywords><files><file>one.html</file><file>two.html</file>"
                  "</files></filterSection></QtHelpProject>");
        // The cache directory named here has to equal the one given in the options below, or the
        // wrapper would look for the engine's copy in another place. The generate part makes the
        // .qch file and the register part enters it in the collection.
        write(QStringLiteral("sample.qhcp"),
              "<?xml version=\"1.0\"?><QHelpCollectionProject version=\"1.0\"><assistant>"
              "<title>Sample</title><cacheDirectory>tocalet-test/sample</cacheDirectory>"
              "</assistant><docFiles><generate><file><input>sample.qhp</input>"
              "<output>sample.qch</output></file></generate><register>"
              "<file>sample.qch</file></register></docFiles></QHelpCollectionProject>");
        support::ChildOptions options;
        options.timeoutMs = 30000;
        const support::ChildRun generator =
            support::runChild(QStringLiteral(QHELPGENERATOR),
                              {QStringLiteral("-s"), dir.filePath(QStringLiteral("sample.qhcp")),
                               QStringLiteral("-o"), collection},
                              options);
        ASSERT_EQ(generator.exitCode, 0) << generator.errors.toStdString();
    };
    auto sample = [this] {
        TAssistantHelp::Options o = options();
        o.cacheDirectory = QStringLiteral("tocalet-test/sample");
        return o;
    };

    build("one.html");
    EXPECT_EQ(pageShownFor(THelpCommand::Context, 9, collection, sample()),
              QStringLiteral("qthelp://org.tocalet.sample/doc/one.html"));
    // Path, file name and topic are the same as before, so a cached copy left from the first
    // showing would still lead to one.html.
    build("two.html");
    EXPECT_EQ(pageShownFor(THelpCommand::Context, 9, collection, sample()),
              QStringLiteral("qthelp://org.tocalet.sample/doc/two.html"));
    EXPECT_TRUE(notes.isEmpty());
}

}  // namespace
