#pragma once

#include <QApplication>

namespace ui {

// The application object: errors that escape an event handler end up in the error box.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui
