// The RTAS entries of a bundle. Compiled into each module that serves RTAS (not into the static library), so
// they stay exported while everything else is hidden.
#include <tamblor/export.h>

#include "RTASLibrary.h"
#include "CEffectGroup.h"
#include "CProcess.h"

TAMBLOR_EXPORT int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion) {
    return RTASNewPlugIn(bundlePath, abiVersion, &CreateEffectGroup);
}

TAMBLOR_EXPORT int32_t CloseMachOPlugIn(void) { return RTASClosePlugIn(); }

TAMBLOR_EXPORT int32_t Dispatcher(int32_t selector, void* record) { return RTASDispatch(selector, record); }

TAMBLOR_EXPORT int16_t CProcessGroupUseResourceFile(void) { return RTASUseResourceFile(); }

TAMBLOR_EXPORT void CProcessGroupRestoreResourceFile(int16_t previous) { RTASRestoreResourceFile(previous); }

TAMBLOR_EXPORT const char* CProcessGroupGetBundleRef(void) { return RTASGetBundleRef(); }
