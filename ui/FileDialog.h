#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ui {

// A modal file-open dialog; tests answer it.
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // Gives the chosen file's full path, or nothing when cancelled. The first filter is
    // selected; preset names a file to show chosen (empty for none).
    virtual std::optional<QString> openFile(QWidget* parent, const QString& folder,
                                            const QString& preset, const QStringList& filters) = 0;
};

}  // namespace ui
