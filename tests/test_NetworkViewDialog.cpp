#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "fakes/ErrorBoxProbe.h"
#include "fakes/StripFixture.h"
#include "support/Tools.h"
#include "ui/NetworkView.h"
#include "ui/NetworkViewDialog.h"

// The network view's addresses dialog and its menu items, on a real network view listening on
// a free port of the loopback address; the QR code is read back by a real decoder.
namespace {

constexpr int kWaitMs = 15000;

// Below the range the system takes outgoing connections' ports from, so that none of those
// takes the port between this probe and the view's listening.
quint16 freeLoopbackPort() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port)) return port;
    }
    return 0;
}

QString joined(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& u : urls) out << u.toString(QUrl::FullyEncoded);
    return out.join('\n');
}

QStringList menuTexts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << a->text();
    return out;
}

class NetworkViewDialogTest : public StripFixture {
protected:
    void SetUp() override {
        StripFixture::SetUp();
        port = freeLoopbackPort();
        ASSERT_NE(port, 0);
    }

    // The strip with the network view on this port of the loopback address only.
    ui::StripWindow& createWithView() {
        writeSettings("[Network]\r\nAddress=127.0.0.1\r\nPort=" + QByteArray::number(port) +
                      "\r\n");
        ui::StripWindow& f = create();
        view = std::make_unique<ui::NetworkView>(*model);
        f.addNetworkView(*view);
        return f;
    }

    // What a phone's camera would read from the dialog's QR code as drawn on the screen.
    std::string decodedQrCode(ui::NetworkViewDialog& dialog) {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty()) {
            ADD_FAILURE() << "zbarimg (zbar-tools) is not installed";
            return {};
        }
        const QString png = dir.filePath(QStringLiteral("qr.png"));
        if (!dialog.qrCode()->grab().save(png)) {
            ADD_FAILURE() << "the QR code's picture was not saved";
            return {};
        }
        return support::runTool(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png})
            .trimmed()
            .toStdString();
    }

    // Clicks トークンを作り直す and answers its question with the button of this text.
    void renewAnswering(ui::NetworkViewDialog& dialog, const QString& answer) {
        bool asked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || asked) return;
            asked = true;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer) b->click();
        });
        poll.start();
        QTest::mouseClick(dialog.renewButton(), Qt::LeftButton);
        EXPECT_TRUE(asked) << "no question before the token was made again";
    }

    ui::NetworkViewDialog* waitForListeningDialog(ui::StripWindow& f) {
        const bool up = support::waitFor(
            [&] { return f.networkViewDialog() && view->isListening(); }, kWaitMs, 10);
        if (!up) {
            ADD_FAILURE() << "not listening: " << view->listenError().toStdString();
            return nullptr;
        }
        return f.networkViewDialog();
    }

    quint16 port = 0;
    std::unique_ptr<ui::NetworkView> view;
};

TEST_F(NetworkViewDialogTest, ShowsTheViewsAddressesTokenAndAQrCodeOfTheControlPage) {
    ui::StripWindow& f = createWithView();
    f.networkViewItem()->trigger();
    ui::NetworkViewDialog* d = waitForListeningDialog(f);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ネットワーク表示の接続先"));
    EXPECT_EQ(
        d->statusLabel()->text(),
        QStringLiteral("ネットワーク表示はオンです。ポート %1 で待ち受けています。").arg(port));

    const QString token = view->token();
    ASSERT_FALSE(token.isEmpty());
    const QString control =
        QStringLiteral("http://127.0.0.1:%1/control#token=%2").arg(port).arg(token);
    ASSERT_EQ(joined(view->controlUrls()), control);
    EXPECT_EQ(d->controlAddresses()->text(), control);
    EXPECT_EQ(d->viewAddresses()->text(), joined(view->viewUrls()));
    EXPECT_EQ(d->viewAddresses()->text(), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(d->tokenBox()->text(), token);
    for (QLabel* addresses : {d->controlAddresses(), d->viewAddresses()})
        EXPECT_TRUE(addresses->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(decodedQrCode(*d), control.toStdString());

    struct Case {
        const char* name;
        const char* answer;
        bool renewed;
    };
    const Case cases[] = {
        {"cancelled: the phone keeps control", "キャンセル", false},
        {"confirmed: a new token, shown at once", "作り直す", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = view->token();
        renewAnswering(*d, QString::fromUtf8(c.answer));
        EXPECT_EQ(view->token() != before, c.renewed);
        const QString now =
            QStringLiteral("http://127.0.0.1:%1/control#token=%2").arg(port).arg(view->token());
        EXPECT_EQ(d->tokenBox()->text(), view->token());
        EXPECT_EQ(d->controlAddresses()->text(), now);
        EXPECT_EQ(decodedQrCode(*d), now.toStdString());
        EXPECT_TRUE(
            readSettings().value_or(QByteArray()).contains("Token=" + view->token().toUtf8()));
    }
}

TEST_F(NetworkViewDialogTest, APortInUseIsShownInTheDialog) {
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, port));
    ui::StripWindow& f = createWithView();
    ErrorBoxProbe probe;
    probe.run([&] {
        f.networkViewItem()->trigger();
        support::waitFor([&] { return probe.boxes > 0; }, kWaitMs, 10);
    });
    EXPECT_EQ(probe.boxes, 1);
    EXPECT_FALSE(view->isOn());
    ui::NetworkViewDialog* d = f.networkViewDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(view->listenError().isEmpty());
    EXPECT_EQ(d->statusLabel()->text(), view->listenError());
    EXPECT_TRUE(d->statusLabel()->text().contains(QString::number(port)));
    EXPECT_TRUE(d->qrUrl().isEmpty());
    EXPECT_TRUE(d->qrCode()->pixmap().isNull());
    EXPECT_FALSE(d->renewButton()->isEnabled());
    EXPECT_FALSE(f.networkAddressesItem()->isEnabled());
}

TEST_F(NetworkViewDialogTest, TheMenuKeepsItsOrderAndOffersTheAddressesOnlyWhileOn) {
    ui::StripWindow& f = createWithView();
    EXPECT_EQ(menuTexts(*f.ui.Extend1),
              (QStringList{"通知を表示(&N)", "残り時間表示(&R)", "1時間以上を数える(&L)",
                           "大きな表示(&B)", "大きな表示の画面(&D)", "プリセット(&P)",
                           "大きな表示の項目(&I)", "メッセージ(&M)...", "ネットワーク表示(&W)",
                           "ネットワーク表示の接続先(&A)..."}));
    EXPECT_FALSE(f.networkAddressesItem()->isEnabled());

    // On as the command line and the bus turn it on: the item comes, no dialog opens.
    view->setOn(true);
    ASSERT_TRUE(support::waitFor([&] { return view->isListening(); }, kWaitMs, 10));
    EXPECT_TRUE(f.networkAddressesItem()->isEnabled());
    EXPECT_EQ(f.networkViewDialog(), nullptr);
    f.networkAddressesItem()->trigger();
    ASSERT_NE(f.networkViewDialog(), nullptr);
    EXPECT_TRUE(f.networkViewDialog()->isVisible());

    // Off from the menu: the item goes grey and the open dialog says so.
    f.networkViewItem()->trigger();
    EXPECT_FALSE(view->isOn());
    EXPECT_FALSE(f.networkAddressesItem()->isEnabled());
    EXPECT_EQ(f.networkViewDialog()->statusLabel()->text(),
              QStringLiteral("ネットワーク表示はオフです。"));
    EXPECT_TRUE(f.networkViewDialog()->qrUrl().isEmpty());
    EXPECT_EQ(menuTexts(*f.ui.Extend1).size(), 10);
}

TEST_F(NetworkViewDialogTest, OpensCentredAndClearOfTheStrip) {
    ui::StripWindow& f = createWithView();
    view->setOn(true);
    ASSERT_TRUE(support::waitFor([&] { return view->isListening(); }, kWaitMs, 10));
    const QRect area = f.screen()->availableGeometry();
    f.showNetworkViewDialog(*view);
    ui::NetworkViewDialog* d = f.networkViewDialog();
    ASSERT_NE(d, nullptr);
    const QRect centred = d->frameGeometry();
    EXPECT_NEAR(centred.center().x(), area.center().x(), 1);
    d->close();
    QTRY_VERIFY(!f.networkViewDialog());

    struct Case {
        const char* name;
        QPoint strip;
    };
    const Case cases[] = {
        {"the strip in the corner: centred as the other dialogs", area.topLeft()},
        {"the strip where the dialog would centre: moved off it",
         QPoint(area.center().x() - f.width() / 2, centred.top())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.move(c.strip);
        const QRect strip = f.frameGeometry();
        ASSERT_TRUE(strip.bottom() + centred.height() <= area.bottom() ||
                    strip.top() - centred.height() >= area.top())
            << "no room beside the strip on this screen";
        f.showNetworkViewDialog(*view);
        d = f.networkViewDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->frameGeometry().intersects(strip));
        EXPECT_LE(d->frameGeometry().bottom(), area.bottom());
        EXPECT_GE(d->frameGeometry().top(), area.top());
        if (!centred.intersects(strip)) {
            EXPECT_EQ(d->frameGeometry(), centred);
        }
        d->close();
        QTRY_VERIFY(!f.networkViewDialog());
    }
}

}  // namespace
