/*
 * Fetches the sound module's entry point at the first call and keeps the outcome, null included,
 * so a failed load is neither tried nor reported a second time.
 */
#include <cstdio>
#include <string>

#include "platform/Module.h"
#include "platform/SoundEffect.h"

namespace platform {

namespace {

SoundEffectFactory loadFactory() {
    std::string errors;
    if (void* entry = loadModuleEntry(TOCALET_SOUND_MODULE, kSoundEffectFactory, errors))
        return reinterpret_cast<SoundEffectFactory>(entry);
    std::fprintf(stderr, "Tocalet: no sound module, so alarms beep: %s", errors.c_str());
    return nullptr;
}

}  // namespace

SoundEffectFactory loadSoundEffectModule() {
    static const SoundEffectFactory factory = loadFactory();
    return factory;
}

}  // namespace platform
