// The AudioUnit format in the tamblor command.
#include "aucommands.h"
#include "registry.h"

namespace {

const tamblor::FormatRegistration kAu({"au", "AudioUnit components (<Class>Entry, TamblorAUBundle table)",
                                       &tamblor::host::auProbe, &tamblor::host::auInfo, &tamblor::host::auProcess,
                                       nullptr});

}  // namespace
