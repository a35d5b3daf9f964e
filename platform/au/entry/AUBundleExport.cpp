// Compiled into every AudioUnit bundle: the one symbol a host looks up to find the bundle's
// component entries and to run its run loop.
#include <AUComponentABI.h>
#include <tamblor/export.h>

namespace tamblor::au {
const TamblorAUBundleTable* bundleTable();
}

TAMBLOR_EXPORT const TamblorAUBundleTable* TamblorAUBundle(void) { return tamblor::au::bundleTable(); }
