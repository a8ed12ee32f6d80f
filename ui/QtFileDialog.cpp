#include "ui/QtFileDialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QRegularExpression>

namespace ui {

namespace {

// The patterns of a filter such as "サウンド(*.wav)": the text inside its last parentheses.
QStringList patternsOf(const QString& filter) {
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto m = inParentheses.match(filter);
    return m.hasMatch() ? m.captured(1).split(u' ', Qt::SkipEmptyParts) : QStringList{};
}

// The file types of the list: Qt's Japanese catalogue holds them in the file dialog's own
// context, not in that of the icon provider that names them, so they are asked for there.
class TFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QFileDialog::tr("Drive");
        if (info.isDir()) return QFileDialog::tr("Folder");
        if (info.isFile())
            return info.suffix().isEmpty() ? QFileDialog::tr("File")
                                           : QFileDialog::tr("%1 File").arg(info.suffix());
        return QFileIconProvider::type(info);
    }
};

}  // namespace

std::optional<QString> QtFileDialog::openFile(QWidget* parent, const QString& folder,
                                              const QString& preset, const QStringList& filters) {
    TFileTypes types;
    QFileDialog dialog(parent);
    dialog.setIconProvider(&types);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile: a typed name that does not exist is taken as it is.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
    dialog.setDirectory(folder);
    if (!preset.isEmpty()) dialog.selectFile(preset);

    // Here "*.*" would ask for a dot in the name; the filter's meaning is every file.
    auto widenAllFiles = [&dialog](const QString& filter) {
        if (patternsOf(filter) != QStringList{QStringLiteral("*.*")}) return;
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            model->setNameFilters({QStringLiteral("*")});
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, widenAllFiles);
    widenAllFiles(dialog.selectedNameFilter());

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

}  // namespace ui
