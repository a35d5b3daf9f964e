#pragma once
// The AudioUnit format's `tamblor editor`: opens a unit's view in an offscreen window of the view's
// own size, plays a mouse script on it, reports the parameter edits and gestures it heard and writes
// the picture.
//
//   tamblor editor BUNDLE OUT.png --format au [--set NAME=VALUE]... [--preset N] [--load-state FILE]
//                  [--save-state FILE] [--mouse SCRIPT] [--size WxH] [--channels N] [--seconds S]
//                  [--tempo BPM]
#include <cstddef>
#include <string>
#include <vector>

#include "options.h"
#include "registry.h"

// The `editor` slot of the "au" format back end.
int tamblorAuEditor(const tamblor::CommandLine& commandLine);

namespace tamblor::host {

// The settings (--set, --preset, --load-state, --save-state, --tempo) as `tamblor process` reads
// them; --seconds is the audio played before the view opens.
struct AUEditorOptions : ProcessOptions {
    std::string mouseScript;    // --mouse FILE
    int width = 0, height = 0;  // --size WxH; 0: the size the view gives itself
    int channels = 2;           // --channels N: the input the unit is set up for
};

// What a run showed.
struct AUEditorReport {
    int width = 0, height = 0;       // of the picture
    size_t framesPlayed = 0;         // audio rendered through the unit
    std::vector<std::string> heard;  // a line per run of edits of one parameter, then per parameter only touched
};

// False and `error` set for a bad command line.
bool parseAUEditorOptions(const std::vector<std::string>& args, AUEditorOptions& out, std::string& error);

// Runs the editor command; the exit status. Messages go to `errors` (a line each).
int runAUEditor(const std::string& bundlePath, const AUEditorOptions& options, std::string& errors,
                AUEditorReport* report = nullptr);

}  // namespace tamblor::host
