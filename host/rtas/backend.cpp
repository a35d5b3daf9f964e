// The RTAS format in the tamblor command.
#include "registry.h"
#include "rtascommands.h"

namespace {

const tamblor::FormatRegistration kRtas({"rtas", "RTAS plug-ins (NewMachOPlugIn, Dispatcher)",
                                         &tamblor::host::rtasProbe, &tamblor::host::rtasInfo,
                                         &tamblor::host::rtasProcess, nullptr});

}  // namespace
