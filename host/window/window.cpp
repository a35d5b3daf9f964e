/*
 * Keeps a cairo image and a TamblorHostWindow record through which a client reaches the pixels and
 * the mouse state, plays mouse scripts against that client, and saves pictures as PNG. play()
 * walks the script and calls the handlers or the client's callbacks. While such a call runs, a
 * drag loop inside it can poll advanceMouse, which takes further steps from the same script. Both
 * paths share next_, idleLeft_ and releaseMoved_, so what a drag has used up is not played again.
 */
#include "window.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "outputfile.h"

namespace tamblor::window {

HostWindow::HostWindow(int width, int height, uint32_t background) {
    // Negative sizes become 0, since cairo answers them with a surface in an error state.
    width = std::max(width, 0);
    height = std::max(height, 0);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    rec_.magic = TAMBLOR_HOSTWINDOW_MAGIC;
    rec_.version = TAMBLOR_HOSTWINDOW_VERSION;
    rec_.width = width;
    rec_.height = height;
    rec_.stride = cairo_image_surface_get_stride(surface_);
    // The memory belongs to surface_ and goes away with it. The pointer can be null, which
    // clear(), pixel() and writePng() check.
    rec_.pixels = cairo_image_surface_get_data(surface_);
    rec_.advanceMouse = &HostWindow::advanceThunk;
    // The thunks find their way back through this pointer, so the object must stay at its address
    // while a client uses the record.
    rec_.host = this;
    clear(background);
}

HostWindow::~HostWindow() { cairo_surface_destroy(surface_); }

void HostWindow::clear(uint32_t argb) {
    if (!rec_.pixels) return;
    double a = ((argb >> 24) & 255) / 255.0;
    cairo_t* cr = cairo_create(surface_);
    // SOURCE replaces the old pixels, alpha included; the default operator would blend a
    // translucent colour over them. For 0x80FF0000 the alpha is 128/255 and red is 1.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0, a);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishes pending drawing so that code reading rec_.pixels directly sees the new colour.
    cairo_surface_flush(surface_);
}

// Points outside the picture, or a window without pixels, give a default Rgba.
Rgba HostWindow::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= rec_.width || y >= rec_.height || !rec_.pixels) return {};
    cairo_surface_flush(surface_);
    uint32_t p;
    std::memcpy(&p, rec_.pixels + static_cast<size_t>(y) * rec_.stride + static_cast<size_t>(x) * 4, 4);
    Rgba c;
    c.a = static_cast<uint8_t>(p >> 24);
    // Cairo stores colours multiplied by alpha; this undoes it with rounding. A stored 64 at alpha
    // 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 returns early to avoid dividing by zero, and
    // the cap holds colours larger than their alpha at 255.
    auto un = [&](uint32_t v) -> uint8_t {
        if (c.a == 0) return 0;
        return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + c.a / 2) / c.a));
    };
    c.r = un((p >> 16) & 255);
    c.g = un((p >> 8) & 255);
    c.b = un(p & 255);
    return c;
}

bool HostWindow::writePng(const std::string& path, std::string* error) const {
    cairo_surface_flush(surface_);
    return tamblor::window::writePng(path, rec_.pixels, rec_.width, rec_.height, rec_.stride, error);
}

void HostWindow::setMouse(int x, int y, bool down, uint32_t modifiers) {
    rec_.mouseX = x;
    rec_.mouseY = y;
    rec_.buttons = down ? TAMBLOR_MOUSE_LEFT : 0;
    rec_.modifiers = modifiers;
}

void HostWindow::apply(const MouseEvent& ev) {
    switch (ev.kind) {
    case MouseEvent::Kind::Press: setMouse(ev.x, ev.y, true, ev.modifiers); break;
    case MouseEvent::Kind::Release: setMouse(ev.x, ev.y, false, ev.modifiers); break;
    // A move keeps the button as it was, so it drags only after a press.
    case MouseEvent::Kind::Move: setMouse(ev.x, ev.y, rec_.buttons & TAMBLOR_MOUSE_LEFT, ev.modifiers); break;
    case MouseEvent::Kind::Idle: break;
    }
}

// Plays one step for a polling drag loop and returns 1, or returns 0 with the button up when the
// script has run out or none is playing.
int HostWindow::advance() {
    while (script_ && next_ < script_->events.size()) {
        const MouseEvent& ev = script_->events[next_];
        if (ev.kind == MouseEvent::Kind::Idle) {
            // idleLeft_ holds what remains of the current idle line. "idle 3" answers three polls,
            // counting 2, 1, 0, and next_ moves on with the third.
            if (idleLeft_ <= 0) idleLeft_ = ev.count;
            if (idleLeft_ == 0) {  // "idle 0" is no step at all
                ++next_;
                continue;
            }
            if (--idleLeft_ == 0) ++next_;
            return 1;
        }
        // A release at (43, 23) with the button down takes two polls: the first moves there still
        // pressed and sets releaseMoved_, the second lets go. With the button already up, one poll
        // does it.
        if (ev.kind == MouseEvent::Kind::Release && (rec_.buttons & TAMBLOR_MOUSE_LEFT) && !releaseMoved_) {
            // A drag reads the position before it polls again: move there first, let go next.
            setMouse(ev.x, ev.y, true, ev.modifiers);
            releaseMoved_ = true;
            return 1;
        }
        releaseMoved_ = false;
        ++next_;
        apply(ev);
        return 1;
    }
    // Nothing left: a drag must not poll forever.
    rec_.buttons = 0;
    return 0;
}

int HostWindow::advanceThunk(TamblorHostWindow* w) {
    if (!w || !w->host) return 0;
    auto* self = static_cast<HostWindow*>(w->host);
    // Counts every poll, including those that find nothing left.
    ++self->advanceCalls_;
    return self->advance();
}

void HostWindow::play(const MouseScript& script, const Handlers& handlers) {
    script_ = &script;
    next_ = 0;
    idleLeft_ = 0;
    releaseMoved_ = false;
    while (next_ < script.events.size()) {
        // next_ moves past the event before its handler runs, so a drag loop inside a press starts
        // with the line after it.
        const MouseEvent& ev = script.events[next_++];
        // A drag may stop between the two halves of a release. next_ still points at that line
        // then, so play() applies the release itself and the flag must not carry over.
        releaseMoved_ = false;
        switch (ev.kind) {
        case MouseEvent::Kind::Press:
            apply(ev);
            // A handler takes precedence over the client's own callback; with neither, only the
            // record changes.
            if (handlers.press)
                handlers.press(ev.x, ev.y);
            else if (rec_.clientMouseDown)
                rec_.clientMouseDown(rec_.client, ev.x, ev.y);
            break;
        case MouseEvent::Kind::Idle: {
            // A drag may have played part of this line already.
            int count = idleLeft_ > 0 ? idleLeft_ : ev.count;
            // Cleared before the calls below, so polling from inside one starts the next idle line
            // with its own count. If a drag used 2 of "idle 5", 3 calls remain.
            idleLeft_ = 0;
            for (int i = 0; i < count; ++i) {
                if (handlers.idle)
                    handlers.idle();
                else if (rec_.clientIdle)
                    rec_.clientIdle(rec_.client);
            }
            break;
        }
        // Moves and releases call nobody; the client sees them only by reading the record.
        default: apply(ev); break;
        }
    }
    rec_.buttons = 0;
    // The script belongs to the caller, so the pointer must not outlast this call; later polls
    // find null and return 0.
    script_ = nullptr;
    next_ = 0;
    idleLeft_ = 0;
}

void HostWindow::drawClient() {
    if (rec_.clientDraw) rec_.clientDraw(rec_.client);
}

// The record's hook is set only while there is a watcher; passing an empty function removes both.
void HostWindow::watchTexts(std::function<void(const TamblorDrawnText&)> watcher) {
    textWatcher_ = std::move(watcher);
    rec_.textDrawn = textWatcher_ ? &HostWindow::textThunk : nullptr;
}

void HostWindow::textThunk(TamblorHostWindow* w, const TamblorDrawnText* text) {
    if (!w || !w->host || !text) return;
    auto* self = static_cast<HostWindow*>(w->host);
    if (self->textWatcher_) self->textWatcher_(*text);
}

bool writePng(const std::string& path, const unsigned char* pixels, int width, int height, int stride,
              std::string* error) {
    if (!pixels || width <= 0 || height <= 0) {
        if (error) *error = "nothing to write: the window is empty";
        return false;
    }
    // The surface borrows the caller's pixels. Cairo wants a non-const pointer, but writing a PNG
    // only reads them.
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                             width, height, stride);
    // Through a temporary file: a failed or interrupted write leaves neither a partial picture nor
    // the temporary file behind.
    host::OutputFile out(path);
    cairo_status_t st = cairo_surface_status(s);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png(s, out.tempPath().c_str());
    // Released before the status is checked, so success and failure both free it.
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        if (error) *error = "cannot write " + path + ": " + cairo_status_to_string(st);
        return false;
    }
    std::string why;
    if (!out.commit(why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace tamblor::window
