/*
 * Wraps Qt's event delivery so that the event loop survives a handler's std::exception.
 */
#include "ui/Application.h"

#include "ui/ErrorBox.h"

namespace ui {

// Qt keeps the reference to argc, which must outlive this object.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showStandardError(e);
        return false;
    }
}

}  // namespace ui
