#pragma once

#include "ui/FileDialog.h"

namespace ui {

// The file-open dialog of the toolkit: one file, which need not exist, given as a full path.
// A filter whose only pattern is "*.*" lists every file, as that pattern means elsewhere.
class QtFileDialog final : public IFileDialog {
public:
    std::optional<QString> openFile(QWidget* parent, const QString& folder, const QString& preset,
                                    const QStringList& filters) override;
};

}  // namespace ui
