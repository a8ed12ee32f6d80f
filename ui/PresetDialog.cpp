#include "ui/PresetDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "settings/Presets.h"
#include "ui/Fonts.h"

namespace ui {

namespace {

constexpr int kFieldWidth = 220;

QString problemText(settings::TPresetNameProblem problem) {
    using P = settings::TPresetNameProblem;
    switch (problem) {
        case P::Empty:
            return QStringLiteral("名前を入力してください。");
        case P::TooLong:
            return QStringLiteral("名前は%1文字までです。").arg(settings::kMaxPresetNameLength);
        case P::ControlCharacter:
            return QStringLiteral("名前に改行やタブは使えません。");
        case P::SpaceAtEnd:
        case P::NotUtf8:
            return QStringLiteral("この名前は使えません。");
        case P::None:
            break;
    }
    return {};
}

}  // namespace

PresetDialog::PresetDialog(Kind kind, QStringList names, QWidget* parent)
    : QDialog(parent), kind_(kind), names_(std::move(names)) {
    setFont(designFont(12));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* fields = new QFormLayout;
    if (kind_ != Kind::Save) {
        ui.Preset = new QComboBox(this);
        ui.Preset->addItems(names_);
        ui.Preset->setMinimumWidth(kFieldWidth);
        fields->addRow(QStringLiteral("プリセット(&P):"), ui.Preset);
    }
    if (kind_ != Kind::Delete) {
        ui.Name = new QLineEdit(this);
        ui.Name->setMinimumWidth(kFieldWidth);
        fields->addRow(
            kind_ == Kind::Save ? QStringLiteral("名前(&N):") : QStringLiteral("新しい名前(&N):"),
            ui.Name);
    }
    ui.Note = new QLabel(this);
    ui.Note->setWordWrap(true);
    // A line kept for the note, so that the dialog does not jump as it comes and goes.
    ui.Note->setMinimumHeight(ui.Note->fontMetrics().height());

    auto* buttons = new QDialogButtonBox(this);
    const QString ok = kind_ == Kind::Save     ? QStringLiteral("保存")
                       : kind_ == Kind::Rename ? QStringLiteral("変更")
                                               : QStringLiteral("削除");
    ui.OKBtn = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    ui.CancelBtn = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ui.OKBtn->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(ui.Note);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    switch (kind_) {
        case Kind::Save:
            setWindowTitle(QStringLiteral("プリセットを保存"));
            break;
        case Kind::Rename:
            setWindowTitle(QStringLiteral("プリセットの名前の変更"));
            break;
        case Kind::Delete:
            setWindowTitle(QStringLiteral("プリセットの削除"));
            break;
    }
    if (ui.Preset && ui.Name) {
        // The chosen name, selected, so that typing replaces it.
        auto showChosen = [this](const QString& chosen) {
            ui.Name->setText(chosen);
            ui.Name->selectAll();
        };
        showChosen(ui.Preset->currentText());
        connect(ui.Preset, &QComboBox::currentTextChanged, ui.Name, showChosen);
    }
    if (ui.Name) connect(ui.Name, &QLineEdit::textChanged, this, &PresetDialog::check);
    if (ui.Preset) connect(ui.Preset, &QComboBox::currentTextChanged, this, &PresetDialog::check);
    check();
}

QString PresetDialog::chosen() const { return ui.Preset ? ui.Preset->currentText() : QString(); }

QString PresetDialog::name() const { return ui.Name ? ui.Name->text().trimmed() : QString(); }

void PresetDialog::check() {
    QString note;
    bool ok = true;
    if (kind_ == Kind::Delete) {
        note = QStringLiteral("削除したプリセットは元に戻せません。");
        ok = !chosen().isEmpty();
    } else if (const auto problem = settings::presetNameProblem(name().toStdString());
               problem != settings::TPresetNameProblem::None) {
        note = problemText(problem);
        ok = false;
    } else if (kind_ == Kind::Save && names_.contains(name())) {
        note = QStringLiteral("同じ名前のプリセットを置き換えます。");
    } else if (kind_ == Kind::Save && names_.size() >= settings::kMaxPresets) {
        note = QStringLiteral("プリセットは%1個までです。").arg(settings::kMaxPresets);
        ok = false;
    } else if (kind_ == Kind::Rename && name() != chosen() && names_.contains(name())) {
        note = QStringLiteral("同じ名前のプリセットがあります。");
        ok = false;
    } else if (kind_ == Kind::Rename && name() == chosen()) {
        ok = false;
    } else if (kind_ == Kind::Save) {
        note = QStringLiteral("いまのアラームと回数、アラーム音、拡張の3つの設定を保存します。");
    }
    ui.Note->setText(note);
    ui.OKBtn->setEnabled(ok);
}

}  // namespace ui
