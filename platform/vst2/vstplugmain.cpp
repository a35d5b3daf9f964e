// The VST 2 entry point of a bundle: compiled into every VST bundle and its only exported function besides
// the RTAS entries. The bundle supplies createEffectInstance.
#include <tamblor/export.h>

#include "audioeffect.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

TAMBLOR_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    // A host that answers version 0 is not one this effect can serve.
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    void* previous = AudioEffectEntry::begin();
    AudioEffect* effect = nullptr;
    try {
        effect = createEffectInstance(audioMaster);
    } catch (...) {
        effect = nullptr;  // no exception crosses into the host
    }
    AudioEffectEntry::end(previous, effect);
    return effect ? effect->getAeffect() : nullptr;
}
