/*
 * Asks the help module whether a collection opens, and accepts every collection when the module
 * cannot be loaded.
 */
#include "platform/HelpCollection.h"

#include <cstdio>
#include <string>

#include "platform/Module.h"

namespace platform {

namespace {

HelpCollectionCheck loadCheck() {
    std::string errors;
    if (void* entry = loadModuleEntry(TOCALET_HELP_MODULE, kHelpCollectionCheck, errors))
        return reinterpret_cast<HelpCollectionCheck>(entry);
    std::fprintf(stderr, "Tocalet: no help module, so help files are not checked: %s",
                 errors.c_str());
    return nullptr;
}

}  // namespace

bool helpCollectionOpens(const QString& collection) {
    // Initialized on the first call only, so a failed load is not tried again.
    static const HelpCollectionCheck check = loadCheck();
    return !check || check(collection);
}

}  // namespace platform
