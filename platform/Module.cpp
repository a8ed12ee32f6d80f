/*
 * Looks for a module in two places in turn and gives the first entry point found, gathering the
 * reasons for each failure on the way.
 */
#include "platform/Module.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/ExePath.h"

namespace platform {

void* loadModuleEntry(const std::string& module, const char* entry, std::string& errors) {
    const std::filesystem::path exeDir = std::filesystem::path(executablePath()).parent_path();
    for (const auto& candidate : {exeDir / module, exeDir / TOCALET_MODULE_DIR / module}) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        // RTLD_NOW makes unresolved symbols fail here, while the next candidate can still be
        // tried.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errors += ::dlerror();
            errors += '\n';
            continue;
        }
        if (void* found = ::dlsym(handle, entry)) return found;
        errors += candidate.string() + ": no " + entry + "\n";
    }
    // Still empty when no candidate existed, provided the caller passed an empty string.
    if (errors.empty()) errors = module + " not found\n";
    return nullptr;
}

}  // namespace platform
