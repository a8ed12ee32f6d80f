#include "ui/NetworkViewDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ErrorBox.h"
#include "ui/Fonts.h"
#include "ui/NetworkView.h"
#include "ui/Placement.h"
#include "ui/QrCodeImage.h"

namespace ui {

namespace {

// About 6 cm across on a laptop's screen: a phone reads it from arm's length.
constexpr int kQrSide = 264;
// Below this a phone's camera blurs neighbouring modules into one.
constexpr int kMinModulePixels = 4;

QString lines(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& u : urls) out << u.toString(QUrl::FullyEncoded);
    return out.join(QLatin1Char('\n'));
}

QLabel* addressLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return label;
}

}  // namespace

NetworkViewDialog::NetworkViewDialog(NetworkView& view, QWidget* parent)
    : QDialog(parent), view_(view) {
    setObjectName(QStringLiteral("NetworkViewDialog"));
    setWindowTitle(QStringLiteral("ネットワーク表示の接続先"));
    setFont(designFont(12));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("laStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    control_ = addressLabel(this);
    control_->setObjectName(QStringLiteral("laControl"));
    viewing_ = addressLabel(this);
    viewing_->setObjectName(QStringLiteral("laView"));
    token_ = new QLineEdit(this);
    token_->setObjectName(QStringLiteral("edToken"));
    token_->setReadOnly(true);
    token_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    renew_ = new QPushButton(QStringLiteral("トークンを作り直す(&R)..."), this);
    renew_->setObjectName(QStringLiteral("btRenew"));

    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(token_, 1);
    tokenRow->addWidget(renew_);
    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* tokenLabel = new QLabel(QStringLiteral("トークン(&T):"), this);
    tokenLabel->setBuddy(token_);
    fields->addRow(QStringLiteral("操作画面:"), control_);
    fields->addRow(QStringLiteral("発表者用の表示:"), viewing_);
    fields->addRow(tokenLabel, tokenRow);

    qr_ = new QLabel(this);
    qr_->setObjectName(QStringLiteral("laQrCode"));
    qr_->setAlignment(Qt::AlignCenter);
    qr_->setFixedSize(kQrSide, kQrSide);
    qrNote_ = new QLabel(
        QStringLiteral("スマートフォンのカメラで読み取ると、\n操作画面がトークン付きで開きます。"),
        this);
    qrNote_->setAlignment(Qt::AlignHCenter);
    auto* qrColumn = new QVBoxLayout;
    qrColumn->addWidget(qr_);
    qrColumn->addWidget(qrNote_);
    qrColumn->addStretch(1);

    auto* note = new QLabel(QStringLiteral("操作画面のアドレスにはトークンが入っています。操作を"
                                           "任せる人にだけ知らせてください。トークンを作り直すと、"
                                           "前のトークンでは操作できなくなります。"),
                            this);
    note->setWordWrap(true);

    auto* left = new QVBoxLayout;
    left->addWidget(status_);
    left->addSpacing(8);
    left->addLayout(fields);
    left->addSpacing(8);
    left->addWidget(note);
    left->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addSpacing(12);
    body->addLayout(qrColumn);

    auto* buttons = new QDialogButtonBox(this);
    close_ = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("btClose"));
    close_->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(renew_, &QPushButton::clicked, this, &NetworkViewDialog::onRenewClicked);
    connect(&view_, &NetworkView::changed, this, &NetworkViewDialog::showView);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    showView();
}

void NetworkViewDialog::showEvent(QShowEvent* event) {
    // Clear of the strip: the chair keeps the count in sight while the phone scans the code.
    if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) centreClearOfOwner(*this);
    QDialog::showEvent(event);
}

void NetworkViewDialog::showView() {
    const bool on = view_.isOn();
    if (!view_.listenError().isEmpty())
        status_->setText(view_.listenError());
    else if (!on)
        status_->setText(QStringLiteral("ネットワーク表示はオフです。"));
    else if (!view_.isListening())
        status_->setText(QStringLiteral("ポート %1 で待ち受けを始めています...").arg(view_.port()));
    else
        status_->setText(
            QStringLiteral("ネットワーク表示はオンです。ポート %1 で待ち受けています。")
                .arg(view_.port()));

    // Off, the view may have no token yet, and asking for one would make and save it.
    const QList<QUrl> control = on ? view_.controlUrls() : QList<QUrl>();
    control_->setText(on ? lines(control) : QStringLiteral("-"));
    viewing_->setText(on ? lines(view_.viewUrls()) : QStringLiteral("-"));
    token_->setText(on ? view_.token() : QString());
    renew_->setEnabled(on);
    showQrCode(view_.isListening() && !control.isEmpty() ? control.first() : QUrl());
}

void NetworkViewDialog::showQrCode(const QUrl& url) {
    qrUrl_ = url;
    qrNote_->setEnabled(!url.isEmpty());
    if (url.isEmpty()) {
        qr_->clear();
        return;
    }
    const QByteArray text = url.toEncoded();
    const int modules = qrCodeModules(text) + 8;
    // Whole device pixels per module, so that no module is smoothed into its neighbour.
    const qreal ratio = devicePixelRatioF();
    const int modulePixels = std::max(kMinModulePixels, int(kQrSide * ratio) / modules);
    QPixmap picture = QPixmap::fromImage(qrCodeImage(text, modulePixels));
    picture.setDevicePixelRatio(ratio);
    qr_->setPixmap(picture);
}

void NetworkViewDialog::onRenewClicked() {
    // Japanese has no spaces for the box to wrap at: the breaks are put where a reader pauses.
    QMessageBox ask(QMessageBox::Question, QStringLiteral("トークンを作り直す"),
                    QStringLiteral("トークンを作り直すと、今のトークンで開いている操作画面からは\n"
                                   "操作できなくなります。作り直しますか？"),
                    QMessageBox::NoButton, this);
    ask.setInformativeText(
        QStringLiteral("作り直したあとは、新しい QR コードを\n"
                       "スマートフォンで読み取り直してください。"));
    QPushButton* yes = ask.addButton(QStringLiteral("作り直す"), QMessageBox::AcceptRole);
    QPushButton* no = ask.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    ask.setDefaultButton(no);
    ask.exec();
    if (ask.clickedButton() != yes) return;
    guarded([this] { view_.renewToken(); });
}

}  // namespace ui
