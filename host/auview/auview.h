#pragma once
// The AudioUnit format's `tamblor editor`: opens a unit's view in an offscreen window, plays a
// mouse script on it and writes the picture.
//
//   tamblor editor BUNDLE OUT.png --format au [--set NAME=VALUE]... [--mouse SCRIPT]
//                  [--size WxH] [--channels N]
#include <string>
#include <vector>

#include "registry.h"

// The `editor` slot of the "au" format back end.
int tamblorAuEditor(const tamblor::CommandLine& commandLine);

namespace tamblor::host {

struct AUEditorOptions {
    std::string output;                                     // the PNG to write
    std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
    std::string mouseScript;                                // --mouse FILE
    int width = 400, height = 500;                          // --size WxH
    int channels = 2;                                       // --channels N: the input the unit is set up for
};

// False and `error` set for a bad command line.
bool parseAUEditorOptions(const std::vector<std::string>& args, AUEditorOptions& out, std::string& error);

// Runs the editor command; the exit status. Messages go to `errors` (a line each).
int runAUEditor(const std::string& bundlePath, const AUEditorOptions& options, std::string& errors);

}  // namespace tamblor::host
