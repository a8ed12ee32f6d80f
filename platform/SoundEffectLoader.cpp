#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ExePath.h"
#include "platform/SoundEffect.h"

namespace platform {

namespace {

// The folders, relative to the executable's, where the module may lie: beside it in a build
// or a portable copy, and in its installed place otherwise.
std::vector<std::filesystem::path> moduleCandidates() {
    const std::filesystem::path exeDir = std::filesystem::path(executablePath()).parent_path();
    return {exeDir / TOCALET_SOUND_MODULE,
            exeDir / TOCALET_SOUND_MODULE_DIR / TOCALET_SOUND_MODULE};
}

SoundEffectFactory loadFactory() {
    std::string errors;
    for (const auto& candidate : moduleCandidates()) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) continue;
        // Never unloaded: Qt keeps pointers into the libraries it brings.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            errors += ::dlerror();
            errors += '\n';
            continue;
        }
        if (void* entry = ::dlsym(module, kSoundEffectFactory))
            return reinterpret_cast<SoundEffectFactory>(entry);
        errors += candidate.string() + ": no " + kSoundEffectFactory + "\n";
    }
    if (errors.empty()) errors = std::string(TOCALET_SOUND_MODULE) + " not found\n";
    std::fprintf(stderr, "Tocalet: no sound module, so alarms beep: %s", errors.c_str());
    return nullptr;
}

}  // namespace

SoundEffectFactory loadSoundEffectModule() {
    static const SoundEffectFactory factory = loadFactory();
    return factory;
}

}  // namespace platform
