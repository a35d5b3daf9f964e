#pragma once
// The host's window: a cairo ARGB32 surface plus a mouse that a script can play. The GUI layers
// inside a bundle see only the plain record (tamblor/hostwindow.h) that record() returns.
#include <tamblor/hostwindow.h>

#include <cstdint>
#include <functional>
#include <string>

#include "mousescript.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tamblor::window {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class HostWindow {
public:
    // A window of width × height pixels, cleared to the colour 0xAARRGGBB.
    HostWindow(int width, int height, uint32_t background = 0xffffffffu);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    TamblorHostWindow* record() { return &rec_; }
    int width() const { return rec_.width; }
    int height() const { return rec_.height; }
    cairo_surface_t* surface() const { return surface_; }

    void clear(uint32_t argb);
    // The colour at (x, y), not premultiplied; transparent black outside the window.
    Rgba pixel(int x, int y) const;
    bool writePng(const std::string& path, std::string* error = nullptr) const;

    // Puts the mouse at (x, y) with the button down or up and the given TAMBLOR_MOD_* bits.
    void setMouse(int x, int y, bool down, uint32_t modifiers = 0);

    // Plays a script. A press sets the mouse and calls `press` (by default the attached client's
    // mouse-down handler); while that handler polls, every advanceMouse call plays one more step
    // of the same script (one idle count, move or press; a release takes two steps, a move to its
    // point and then the button going up, because drag loops read the position before they poll). `idle` runs for each
    // count of an idle line met outside a drag (by default the client's idle). When the script runs out with the button
    // down, the button is released where the mouse is.
    struct Handlers {
        std::function<void(int x, int y)> press;
        std::function<void()> idle;
    };
    void play(const MouseScript& script, const Handlers& handlers = {});
    // Plays one step; 0 when nothing is left (the button is then up).
    int advance();
    // How many steps the client asked for through advanceMouse since the window was made.
    long advanceCalls() const { return advanceCalls_; }

    // Asks the attached client to draw everything now.
    void drawClient();

    // Hears every text the client draws from now on (an empty function stops it).
    void watchTexts(std::function<void(const TamblorDrawnText&)> watcher);
    bool hasClient() const { return rec_.client != nullptr; }

private:
    static int advanceThunk(TamblorHostWindow* w);
    static void textThunk(TamblorHostWindow* w, const TamblorDrawnText* text);
    void apply(const MouseEvent& ev);

    cairo_surface_t* surface_ = nullptr;
    TamblorHostWindow rec_{};
    const MouseScript* script_ = nullptr;
    size_t next_ = 0;
    int idleLeft_ = 0;
    bool releaseMoved_ = false;
    long advanceCalls_ = 0;
    std::function<void(const TamblorDrawnText&)> textWatcher_;
};

// Writes ARGB32 premultiplied pixels as a PNG file.
bool writePng(const std::string& path, const unsigned char* pixels, int width, int height, int stride,
              std::string* error = nullptr);

}  // namespace tamblor::window
