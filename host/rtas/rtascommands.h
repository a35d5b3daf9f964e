#pragma once
// `tamblor info` and `tamblor process` for RTAS bundles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "registry.h"

namespace tamblor::host {

class RtasProcess;

bool rtasProbe(const std::string& bundlePath);
int rtasInfo(const CommandLine& cl);
int rtasProcess(const CommandLine& cl);

// The bundle's effect, an instance at `sampleRate` of type `requested` (>= 0), else of the first type whose
// input matches `channels`, else of the first type. Null, with `error` set, when it cannot be made.
std::unique_ptr<RtasProcess> rtasOpenProcess(const std::string& bundle, long long requested, size_t channels,
                                             double sampleRate, std::string& error);

// A timed control change: at `seconds`, control `control` (index, id or name) to `value` (its display value).
struct RtasAutomationPoint {
    double seconds = 0;
    std::string control, value;
};
// "TIME:CONTROL=VALUE"
bool parseRtasAutomationArg(const std::string& text, RtasAutomationPoint& out, std::string& error);
// Lines "TIME CONTROL VALUE" (the control may contain blanks; '#' starts a comment).
bool parseRtasAutomationText(const std::string& text, std::vector<RtasAutomationPoint>& out, std::string& error);
// The control value for a user's text: a number in the control's display range, or on/off for a switch.
bool rtasValueFromText(RtasProcess& p, int32_t index, const std::string& text, int32_t& value, std::string& error);

}  // namespace tamblor::host
