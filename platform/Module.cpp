#include "platform/Module.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/ExePath.h"
#include "settings/Utf8Path.h"

namespace platform {

void* loadModuleEntry(const std::string& module, const char* entry, std::string& errors) {
    const std::filesystem::path exeDir = settings::pathFromUtf8(executablePath()).parent_path();
    const std::filesystem::path name = settings::pathFromUtf8(module);
    for (const auto& candidate :
         {exeDir / name, exeDir / settings::pathFromUtf8(TOCALET_MODULE_DIR) / name}) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            errors += ::dlerror();
            errors += '\n';
            continue;
        }
        if (void* found = ::dlsym(handle, entry)) return found;
        errors += settings::utf8FromPath(candidate) + ": no " + entry + "\n";
    }
    if (errors.empty()) errors = module + " not found\n";
    return nullptr;
}

}  // namespace platform
