#pragma once

#include <QString>
#include <exception>
#include <string_view>

namespace ui {

// The application title: the text of the taskbar entry and the caption of the error box.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The message as the error box shows it: "." appended unless the last character sorts at or
// below ".".
QString standardErrorText(std::string_view utf8Message);

// The standard error box: application title, critical icon, OK.
void showStandardError(const std::exception& e);

// Runs one handler; an error it raises skips its remaining steps and is shown in the error box.
template <class F>
void guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showStandardError(e);
    }
}

}  // namespace ui
