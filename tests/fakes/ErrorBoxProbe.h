#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Runs an action that is expected to show the standard error box, answers the box, and tells
// what it showed. A box that never comes leaves the fields empty.
struct ErrorBoxProbe {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;

    void run(const std::function<void()>& action) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        poll.start();
        action();
    }
};
