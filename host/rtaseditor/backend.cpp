// The RTAS editor in the tamblor command; host/rtas registers the rest of the format.
#include "registry.h"
#include "rtaseditor.h"

namespace {

const tamblor::FormatRegistration kRtasEditor({"rtas", nullptr, nullptr, nullptr, nullptr, &tamblor::host::rtasEditor});

}  // namespace
