// The AudioUnit format in the tamblor command.
#include "aucommands.h"
#include "registry.h"

#ifdef TAMBLOR_AU_EDITOR
// Declared here by hand, so that this source needs no view header.
int tamblorAuEditor(const tamblor::CommandLine& commandLine);  // host/auview
#endif

namespace {

// Without TAMBLOR_AU_EDITOR the editor slot is null, and nothing here refers to tamblorAuEditor.
const tamblor::FormatRegistration kAu({"au", "AudioUnit components (<Class>Entry, TamblorAUBundle table)",
                                       &tamblor::host::auProbe, &tamblor::host::auInfo, &tamblor::host::auProcess,
#ifdef TAMBLOR_AU_EDITOR
                                       &tamblorAuEditor
#else
                                       nullptr
#endif
});

}  // namespace
