#include "ui/OptionsDialog.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <string>
#include <utility>

#include "platform/SettingsLocation.h"
#include "platform/SettingsStorage.h"
#include "platform/SoundLookup.h"
#include "settings/SoundPath.h"
#include "settings/TocaletSettings.h"
#include "ui/ErrorBox.h"
#include "ui/FileDialog.h"
#include "ui/Fonts.h"
#include "ui/Help.h"
#include "ui/Placement.h"

namespace ui {

namespace {

constexpr std::uint32_t kOptionsTopic = 9;
constexpr int kLongCountMaxMinutes = 999;

// File names cross into Qt and back as every other path of the program does.
QString shownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathOf(const QString& shown) { return QFile::encodeName(shown).toStdString(); }

}  // namespace

OptionsDialog::OptionsDialog(TServices services, TProgramState& state, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), state_(state) {
    ui.setupUi(this);
    setFont(designFont(12));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    OpenDialog1.Filter = {QStringLiteral("サウンド(*.wav)"), QStringLiteral("全てのファイル(*.*)")};

    connect(ui.ComboBox1, &QLineEdit::textEdited, this,
            [this] { guarded([this] { onSoundEdited(); }); });
    connect(ui.OpenBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { onBrowseClicked(); }); });
    connect(ui.ButtonPlay, &QPushButton::clicked, this,
            [this] { guarded([this] { onPlayClicked(); }); });
    connect(ui.OKBtn, &QPushButton::clicked, this, [this] {
        // The result is set before the handler runs, so a failing save still closes with OK.
        setResult(mrOk);
        guarded([this] { saveSettings(); });
        done(mrOk);
    });
    connect(ui.CancelBtn, &QPushButton::clicked, this, &OptionsDialog::reject);
    connect(ui.HelpBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { onHelpClicked(); }); });

    // A count matters only to a slot that rings; a slot that does not is skipped by Tab.
    for (const TRow& row : rows()) {
        row.bells->setEnabled(false);
        connect(row.chk, &QCheckBox::toggled, row.bells, &QWidget::setEnabled);
        connect(row.min, &TSpinEdit::textChanged, this, &OptionsDialog::showLongCountHint);
    }
    connect(ui.cbLongCount, &QCheckBox::toggled, this, &OptionsDialog::allowLongMinutes);
    ui.laLongCountHint->setAccessibleName(ui.laLongCountHint->text());

    guarded([this] { loadSettings(); });
}

OptionsDialog::~OptionsDialog() {
    if (services_.help) guarded([this] { services_.help->HelpCommand(THelpCommand::Quit, 0); });
}

std::array<OptionsDialog::TRow, core::kSlots> OptionsDialog::rows() const {
    return {{{ui.seMin0, ui.seSec0, ui.cb0, ui.seBells0},
             {ui.seMin1, ui.seSec1, ui.cb1, ui.seBells1},
             {ui.seMin2, ui.seSec2, ui.cb2, ui.seBells2},
             {ui.seMin3, ui.seSec3, ui.cb3, ui.seBells3}}};
}

void OptionsDialog::reject() { done(mrCancel); }

void OptionsDialog::setVisible(bool visible) {
    // Centred on the screen, where Qt would centre it on its owner.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) centreOnScreen(*this);
    QDialog::setVisible(visible);
}

void OptionsDialog::splitSound(const std::string& path) {
    auto [dir, name] = settings::splitSoundPath(path);
    state_.SoundDir = std::move(dir);
    state_.SoundName = std::move(name);
}

void OptionsDialog::loadSettings() {
    splitSound(state_.alarms.SoundFile);
    ui.ComboBox1->setText(shownPath(state_.SoundName));

    const settings::TSettingsFile ini =
        platform::openSettings(platform::settingsFilePathFor(services_.exePath));
    const settings::TAlarms read = settings::readAlarms(ini, settings::kNoAlarms);
    const auto fields = rows();
    ui.cbLongCount->setChecked(state_.alarms.LongCount);
    allowLongMinutes(state_.alarms.LongCount);
    for (int n = 0; n < core::kSlots; ++n) {
        fields[n].min->setValue(read[n].Min);
        fields[n].sec->setValue(read[n].Sec);
        if (read[n].Chk) fields[n].chk->setChecked(true);
        fields[n].bells->setValue(settings::readBells(ini, n));
    }
}

void OptionsDialog::allowLongMinutes(bool on) {
    // Past the hour, a slot's minutes go beyond 59; without the long count they stop there, as
    // they always have, and the hint says how to go further.
    for (const TRow& row : rows()) row.min->setMaxValue(on ? kLongCountMaxMinutes : 59);
    showLongCountHint();
}

void OptionsDialog::showLongCountHint() {
    // Once minutes past 59 were typed, the hint stays after the field has brought them back to
    // 59, until the long count is on.
    for (const TRow& row : rows()) minutesBeyond_ = minutesBeyond_ || row.min->value() > 59;
    ui.laLongCountHint->setVisible(minutesBeyond_ && !ui.cbLongCount->isChecked());
}

void OptionsDialog::onSoundEdited() { splitSound(pathOf(ui.ComboBox1->text())); }

void OptionsDialog::onBrowseClicked() {
    if (!services_.fileDialog) return;
    OpenDialog1.InitialDir = shownPath(platform::browseStartFolder(state_.SoundDir));
    const auto chosen = services_.fileDialog->openFile(this, OpenDialog1.InitialDir,
                                                       OpenDialog1.FileName, OpenDialog1.Filter);
    if (!chosen) return;
    OpenDialog1.FileName = *chosen;
    splitSound(pathOf(*chosen));
    ui.ComboBox1->setText(shownPath(state_.SoundName));
}

void OptionsDialog::onPlayClicked() {
    if (services_.sound) services_.sound->play(state_.SoundDir + state_.SoundName);
}

void OptionsDialog::saveSettings() {
    settings::TAlarms shown{};
    const auto fields = rows();
    for (int n = 0; n < core::kSlots; ++n)
        shown[n] = {fields[n].min->value(), fields[n].sec->value(), fields[n].chk->isChecked()};
    state_.alarms.SoundFile = state_.SoundDir + state_.SoundName;

    platform::changeSettings(
        platform::settingsFilePathFor(services_.exePath), [&](settings::TSettingsFile& ini) {
            settings::writeOptions(ini, shown, state_.alarms.SoundFile);
            for (int n = 0; n < core::kSlots; ++n)
                settings::writeBells(ini, n, fields[n].bells->value());
            // As the menu item writes it: only once it is changed.
            const bool longCount = ui.cbLongCount->isChecked();
            if (longCount != settings::readSwitch(ini, settings::TSwitch::LongCount))
                settings::writeSwitch(ini, settings::TSwitch::LongCount, longCount);
        });
}

void OptionsDialog::onHelpClicked() {
    if (services_.help) services_.help->HelpCommand(THelpCommand::Context, kOptionsTopic);
}

}  // namespace ui
