#pragma once

#include <QString>

namespace platform {

// Where the system keeps Qt's own translations.
QString qtTranslationsFolder();

// Makes the texts Qt draws for the program (the file dialog, message boxes, standard buttons)
// Japanese like the program's own, whatever the user's locale. Only the catalogue of the modules
// whose texts the program shows is read. Without it the texts stay English, and nothing is
// said; false then.
bool installQtTranslations(const QString& folder = qtTranslationsFolder());

}  // namespace platform
