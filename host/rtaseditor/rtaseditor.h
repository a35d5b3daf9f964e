#pragma once
// The RTAS plug-in window in the host: a host window of the size the process asks for, handed to the process
// as its view port, so the library puts the plug-in's view into it; clicks, redraws and idle then reach the
// plug-in as they would in an RTAS host. `tamblor editor --format rtas` is built on it.
#include <memory>
#include <string>

#include "mousescript.h"
#include "registry.h"
#include "window.h"

namespace tamblor::host {

class RtasProcess;

class RtasEditorWindow {
public:
    // Opens the process's window; null and `error` set when the process has none or refuses.
    static std::unique_ptr<RtasEditorWindow> open(RtasProcess& process, std::string& error);
    ~RtasEditorWindow();  // closes the window
    RtasEditorWindow(const RtasEditorWindow&) = delete;
    RtasEditorWindow& operator=(const RtasEditorWindow&) = delete;

    window::HostWindow& window() { return *window_; }
    // The host's idle calls to the process.
    void idle(int times = 1);
    // Plays a mouse script: presses go to whatever the window delivers clicks to, idle lines are host idles.
    void play(const window::MouseScript& script);
    // Asks the plug-in to draw its whole window.
    void redraw();
    // Takes the window from the process (the destructor does it too); the pixels stay.
    int32_t close();
    bool isOpen() const { return open_; }

private:
    RtasEditorWindow() = default;
    RtasProcess* process_ = nullptr;
    std::unique_ptr<window::HostWindow> window_;
    bool open_ = false;
};

// tamblor editor BUNDLE [IN] OUT.png --format rtas [--set NAME=VALUE]... [--mouse SCRIPT] [--load-state F]
//   [--save-state F] [--seconds S] [--tempo BPM] [--type N]
// Settings first, then the window opens, S seconds of audio play through it (IN, or 2.5 s of the test
// signal), the mouse script plays, and the picture is taken. The user edits the host recorded are listed.
int rtasEditor(const CommandLine& cl);

}  // namespace tamblor::host
