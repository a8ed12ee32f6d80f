#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "ui/AboutBox.h"

namespace {

using ui::AboutBox;

// Shows the box modally and runs the action while it is up; gives the modal result.
int showModal(AboutBox& box, const std::function<void()>& action) {
    QTimer::singleShot(0, &box, [&box, action] {
        EXPECT_TRUE(box.isVisible());
        action();
        // A box that is still open after the action would hang the test: end it visibly.
        if (box.isVisible()) {
            ADD_FAILURE() << "the box is still open";
            box.done(-1);
        }
    });
    return box.exec();
}

TEST(AboutBox, ShowsTheDesignedTextsAndLayout) {
    AboutBox box;
    EXPECT_EQ(box.objectName(), QStringLiteral("AboutBox"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.ui.ProductName->text(), QStringLiteral("Tocalet"));
    // The project's major and minor version, as the build knows them.
    EXPECT_EQ(box.ui.Version->text(), QStringLiteral("Version:" TOCALET_MAJOR_MINOR));
    EXPECT_EQ(box.ui.OKButton->text(), QStringLiteral("OK"));
    for (const QLabel* line : {box.ui.Copyright, box.ui.Comments}) {
        EXPECT_FALSE(line->text().isEmpty());
        EXPECT_FALSE(line->text().contains('\n'));
    }
    EXPECT_TRUE(box.ui.Copyright->text().contains(QStringLiteral("2026")));

    const struct {
        const QWidget* control;
        QPoint at;
        QWidget* parent;
    } places[] = {
        {box.ui.Panel1, {8, 8}, &box},
        {box.ui.ProgramIcon, {8, 8}, box.ui.Panel1},
        {box.ui.ProductName, {88, 16}, box.ui.Panel1},
        {box.ui.Version, {88, 40}, box.ui.Panel1},
        {box.ui.Copyright, {8, 80}, box.ui.Panel1},
        {box.ui.Comments, {8, 104}, box.ui.Panel1},
        {box.ui.OKButton, {111, 180}, &box},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.control->objectName().toStdString());
        EXPECT_EQ(p.control->pos(), p.at);
        EXPECT_EQ(p.control->parentWidget(), p.parent);
    }
    EXPECT_EQ(box.ui.Panel1->size(), QSize(281, 161));
    EXPECT_EQ(box.ui.ProgramIcon->size(), QSize(57, 57));
    EXPECT_TRUE(box.ui.ProgramIcon->hasScaledContents());
    EXPECT_EQ(box.ui.ProgramIcon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(box.ui.OKButton->size(), QSize(75, 25));

    EXPECT_EQ(box.font().pixelSize(), 12);
    EXPECT_EQ(box.ui.ProductName->font().pixelSize(), 16);
    EXPECT_EQ(box.ui.Version->font().pixelSize(), 13);
    EXPECT_EQ(box.ui.Copyright->font().pixelSize(), 12);
}

TEST(AboutBox, IsAFixedDialogWithOnlyTheCloseBox) {
    AboutBox box;
    EXPECT_EQ(box.size(), QSize(298, 213));
    EXPECT_EQ(box.minimumSize(), QSize(298, 213));
    EXPECT_EQ(box.maximumSize(), QSize(298, 213));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(box.ui.OKButton->isDefault());
    EXPECT_FALSE(box.isVisible()) << "created hidden";
}

TEST(AboutBox, VersionShowsMajorAndMinor) {
    const struct {
        const char* version;
        const char* text;
    } cases[] = {
        {"1.0.0.0", "Version:1.0"},
        {"2.13.4.1", "Version:2.13"},
        {"3", "Version:3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(AboutBox::versionText(QString::fromLatin1(c.version)),
                  QString::fromLatin1(c.text));
    }
}

TEST(AboutBox, OkAndEnterGiveOneTheCloseBoxTwoAndEscNothing) {
    const struct {
        const char* name;
        std::function<void(AboutBox&)> act;
        int result;
    } cases[] = {
        {"OK clicked", [](AboutBox& b) { QTest::mouseClick(b.ui.OKButton, Qt::LeftButton); },
         AboutBox::mrOk},
        {"Enter presses the default button",
         [](AboutBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, AboutBox::mrOk},
        {"the close box", [](AboutBox& b) { b.close(); }, AboutBox::mrCancel},
        {"Esc leaves it open, then the close box",
         [](AboutBox& b) {
             QTest::keyClick(&b, Qt::Key_Escape);
             QTest::keyClick(b.ui.OKButton, Qt::Key_Escape);
             QApplication::processEvents();
             EXPECT_TRUE(b.isVisible()) << "Esc closed the box";
             b.close();
         },
         AboutBox::mrCancel},
    };
    AboutBox box;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showModal(box, [&] { c.act(box); }), c.result);
        EXPECT_FALSE(box.isVisible());
    }
}

// Moves the box as the user does, through the window system: QWidget::move would mark it as
// placed by the program.
void dragTo(AboutBox& box, QPoint to) {
    box.windowHandle()->setFramePosition(to);
    for (int waited = 0; box.pos() != to && waited < 1000; waited += 10) QTest::qWait(10);
    EXPECT_EQ(box.pos(), to) << "the window system did not move the box";
}

TEST(AboutBox, CentredFirstThenWhereItWasLastClosed) {
    AboutBox box;
    QPoint first;
    showModal(box, [&] {
        first = box.pos();
        const QPoint centre = box.screen()->availableGeometry().center();
        const QPoint boxCentre = box.frameGeometry().center();
        EXPECT_LE((boxCentre - centre).manhattanLength(), 2)
            << "box centre " << boxCentre.x() << "," << boxCentre.y();
        dragTo(box, first + QPoint(-120, 70));
        box.close();
    });
    showModal(box, [&] {
        EXPECT_EQ(box.pos(), first + QPoint(-120, 70));
        dragTo(box, {30, 40});
        box.ui.OKButton->click();
    });
    showModal(box, [&] {
        EXPECT_EQ(box.pos(), QPoint(30, 40));
        box.ui.OKButton->click();
    });
}

}  // namespace
