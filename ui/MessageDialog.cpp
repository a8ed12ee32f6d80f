#include "ui/MessageDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/SettingsStorage.h"
#include "settings/TocaletSettings.h"
#include "ui/AudienceWindow.h"
#include "ui/ErrorBox.h"
#include "ui/StripModel.h"

namespace ui {

namespace {

// A line break in a one-line box, as the list shows a recent message.
QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return line;
}

struct TItemText {
    settings::TAudienceItem which;
    const char* text;
};

constexpr std::array<TItemText, 5> kItemTexts{{
    {settings::TAudienceItem::Kind, "経過・残り・超過(&K)"},
    {settings::TAudienceItem::Share, "帯に進み具合(&S)"},
    {settings::TAudienceItem::Next, "次の印と鈴(&N)"},
    {settings::TAudienceItem::Clock, "時計(&C)"},
    {settings::TAudienceItem::End, "終了時刻(&E)"},
}};

}  // namespace

MessageDialog::MessageDialog(StripModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(QStringLiteral("メッセージ"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("大きな表示に出すメッセージ(&T):"), this);
    layout->addWidget(label);
    text_ = new QComboBox(this);
    text_->setObjectName(QStringLiteral("cbMessage"));
    text_->setEditable(true);
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setMinimumContentsLength(30);
    text_->lineEdit()->setMaxLength(kMaxMessageLength);
    label->setBuddy(text_);
    guarded([this] {
        const std::vector<std::string> recent =
            settings::readRecentMessages(platform::openSettings(model_.settingsPath()));
        for (const std::string& m : recent) {
            const QString text = QString::fromStdString(m);
            text_->addItem(oneLine(text), text);
        }
    });
    text_->setCurrentText(model_.message().isEmpty() ? QString() : oneLine(model_.message()));
    layout->addWidget(text_);
    blink_ = new QCheckBox(QStringLiteral("点滅させる(&B)"), this);
    blink_->setObjectName(QStringLiteral("chBlink"));
    blink_->setChecked(model_.messageBlinks());
    layout->addWidget(blink_);
    auto* buttons = new QDialogButtonBox(this);
    show_ = buttons->addButton(QStringLiteral("表示(&S)"), QDialogButtonBox::AcceptRole);
    clear_ = buttons->addButton(QStringLiteral("消去(&D)"), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    show_->setDefault(true);
    clear_->setEnabled(!model_.message().isEmpty());
    layout->addWidget(buttons);
    connect(show_, &QPushButton::clicked, this, [this] { guarded([this] { onShowClicked(); }); });
    connect(clear_, &QPushButton::clicked, this, &MessageDialog::onClearClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString MessageDialog::chosenText() const {
    const int i = text_->currentIndex();
    if (i >= 0 && text_->currentText() == text_->itemText(i)) return text_->itemData(i).toString();
    return text_->currentText();
}

void MessageDialog::onShowClicked() {
    const QString text = cleanMessage(chosenText());
    if (text.isEmpty()) {
        onClearClicked();
        return;
    }
    model_.setMessage(text, blink_->isChecked());
    accept();
    remember(model_, text);
}

void MessageDialog::onClearClicked() {
    model_.clearMessage();
    accept();
}

void MessageDialog::remember(StripModel& model, const QString& text) {
    const std::string sent = text.toStdString();
    platform::changeSettings(model.settingsPath(), [&](settings::TSettingsFile& ini) {
        std::vector<std::string> recent = settings::readRecentMessages(ini);
        std::erase(recent, sent);
        recent.insert(recent.begin(), sent);
        settings::writeRecentMessages(ini, recent);
    });
}

TAudienceItemsMenu::TAudienceItemsMenu(QMenu& extend, StripModel& model,
                                       std::function<AudienceWindow*()> display, QObject* parent)
    : QObject(parent), model_(model), display_(std::move(display)) {
    menu_ = extend.addMenu(QStringLiteral("大きな表示の項目(&I)"));
    menu_->setObjectName(QStringLiteral("AudienceItems1"));
    for (const TItemText& t : kItemTexts) {
        QAction* item = menu_->addAction(QString::fromUtf8(t.text));
        item->setCheckable(true);
        const settings::TAudienceItem which = t.which;
        connect(item, &QAction::triggered, this, [this, which](bool on) {
            guarded([&] {
                platform::changeSettings(model_.settingsPath(), [&](settings::TSettingsFile& ini) {
                    settings::writeAudienceItem(ini, which, on);
                });
                if (AudienceWindow* open = display_()) open->setItemShown(which, on);
            });
            // A save that failed leaves the mark as the file has it.
            guarded([this] { showFile(); });
        });
    }
    // The file is the truth: read each time the submenu opens, and not before, so that a file
    // that cannot be read is reported once, by the strip.
    connect(menu_, &QMenu::aboutToShow, this, [this] { guarded([this] { showFile(); }); });
}

void TAudienceItemsMenu::showFile() {
    const settings::TSettingsFile file = platform::openSettings(model_.settingsPath());
    const QList<QAction*> items = menu_->actions();
    for (std::size_t i = 0; i < kItemTexts.size() && i < std::size_t(items.size()); ++i)
        items[qsizetype(i)]->setChecked(settings::readAudienceItem(file, kItemTexts[i].which));
}

}  // namespace ui
