// The VST 2 format in the tamblor command.
#include "registry.h"
#include "vstcommands.h"

namespace {

const tamblor::FormatRegistration kVst({"vst", "VST 2.4 plug-ins (VSTPluginMain)", &tamblor::host::vstProbe,
                                        &tamblor::host::vstInfo, &tamblor::host::vstProcess, nullptr});

}  // namespace
