#pragma once
// `tamblor info` and `tamblor process` for RTAS bundles.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "processloop.h"
#include "registry.h"
#include "rtasabi.h"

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
// Hands the MIDI of a render of `frames` frames from `start` to `post`, one event at a time and in order,
// taking what it delivers off the front of `pending` (events in frame order; any before `start` go at its
// first frame). The library holds a fixed number of events for one render: when `post` answers
// kRTASErrBufferTooSmall, the render is cut short before the first event left over, which opens the next
// render with the rest; when events of that frame were taken already, the render keeps that frame and the
// rest follow a frame late. Returns the frames to render, -1 with `error` set when `post` fails.
long long rtasPostMidi(std::vector<TimedMidi>& pending, long long start, long long frames,
                       const std::function<int32_t(const RTASMIDIEvent&)>& post, std::string& error);

// The control value for a user's text: a number in the control's display range, or on/off for a switch.
bool rtasValueFromText(RtasProcess& p, int32_t index, const std::string& text, int32_t& value, std::string& error);

}  // namespace tamblor::host
