#pragma once

#include <QString>

namespace platform {

// Whether Qt Help can read a help collection and finds some documentation in it. The check
// lives in a module of its own, loaded at the first help request: Qt Help and Qt SQL would
// otherwise be loaded at every program start. Without the module nothing can be checked, and
// every collection is taken to open; why is written once to the standard error stream.
bool helpCollectionOpens(const QString& collection);

using HelpCollectionCheck = bool (*)(const QString& collection);
inline constexpr char kHelpCollectionCheck[] = "tocalet_help_collection_opens";

}  // namespace platform
