#pragma once

#include <QDialog>
#include <QImage>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class NetworkView;

// 拡張 > ネットワーク表示の接続先: whether the network view is listening (or why not), the
// addresses of the control page and of the speaker's view, the token, and the first control
// address as a QR code for the chair's phone. It follows the view: a new token or port shows at
// once. トークンを作り直す asks first, since the phone that holds the old token loses control.
class NetworkViewDialog : public QDialog {
public:
    NetworkViewDialog(NetworkView& view, QWidget* parent);

    QLabel* statusLabel() const { return status_; }
    QLabel* controlAddresses() const { return control_; }
    QLabel* viewAddresses() const { return viewing_; }
    QLineEdit* tokenBox() const { return token_; }
    QLabel* qrCode() const { return qr_; }
    QPushButton* renewButton() const { return renew_; }
    QPushButton* closeButton() const { return close_; }
    // What the QR code says, empty while there is none.
    QUrl qrUrl() const { return qrUrl_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showView();
    void showQrCode(const QUrl& url);
    void onRenewClicked();

    NetworkView& view_;
    QLabel* status_;
    QLabel* control_;
    QLabel* viewing_;
    QLineEdit* token_;
    QLabel* qr_;
    QLabel* qrNote_;
    QPushButton* renew_;
    QPushButton* close_;
    QUrl qrUrl_;
};

}  // namespace ui
