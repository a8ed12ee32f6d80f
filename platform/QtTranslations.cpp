#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool installQtTranslations(const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The full file name, so that a missing catalogue is not replaced by a look-alike.
    if (!translator->load(folder + QStringLiteral("/qtbase_ja.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace platform
