// Built as the module tocalet-help.so: the only code that links Qt Help (and, under it, Qt SQL).
#include <QHelpEngineCore>
#include <QString>

#include "platform/HelpCollection.h"

extern "C" __attribute__((visibility("default"))) bool tocalet_help_collection_opens(
    const QString& collection) {
    QHelpEngineCore engine(collection);
    engine.setReadOnly(true);
    return engine.setupData() && !engine.registeredDocumentations().isEmpty();
}
