#include "RTASViewPort.h"

#include <tamblor/hostwindow.h>

#include <algorithm>
#include <map>
#include <memory>

#include "CCustomView.h"
#include "CProcess.h"

namespace {

struct Binding {
    CProcess* process = nullptr;
    TamblorHostWindow* window = nullptr;
    std::unique_ptr<CCustomView> view;
};

// Views run on the host's user-interface thread only.
std::map<CProcess*, std::unique_ptr<Binding>>& bindings() {
    static std::map<CProcess*, std::unique_ptr<Binding>> b;
    return b;
}

int16_t coordinate(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void windowMouseDown(void* client, int32_t x, int32_t y) {
    auto* b = static_cast<Binding*>(client);
    if (b->view) b->view->mouse(PlugInPoint{coordinate(y), coordinate(x)});
}

void windowDraw(void* client) {
    auto* b = static_cast<Binding*>(client);
    if (b->view) b->view->draw(b->view->GetRect());
}

void windowIdle(void* client) { static_cast<Binding*>(client)->process->doIdle(); }

void unbind(Binding& b) {
    if (b.window && b.window->client == &b) {
        b.window->client = nullptr;
        b.window->clientMouseDown = nullptr;
        b.window->clientDraw = nullptr;
        b.window->clientIdle = nullptr;
    }
}

void closeWindow(CProcess* process) {
    auto& all = bindings();
    auto it = all.find(process);
    if (it == all.end()) return;
    std::unique_ptr<Binding> b = std::move(it->second);
    all.erase(it);
    unbind(*b);
    process->setViewPort(nullptr);
    b->view.reset();  // after the process let go of it
}

}  // namespace

void RTASSetViewPort(CProcess* process, void* port) {
    if (!process) return;
    // A new window while one is open: the old one closes first, so nothing stays attached to it.
    if (bindings().count(process)) {
        closeWindow(process);
        if (!port) return;
    }
    if (!port || !tamblorIsHostWindow(port)) {
        process->setViewPort(port);
        return;
    }
    auto b = std::make_unique<Binding>();
    b->process = process;
    b->window = static_cast<TamblorHostWindow*>(port);
    b->view.reset(process->createView());
    process->setViewPort(port);
    // The plug-in's own drawing code may have attached itself to the window while it opened; the window's
    // events go through the view all the same.
    if (b->view) {
        b->window->client = b.get();
        b->window->clientMouseDown = windowMouseDown;
        b->window->clientDraw = windowDraw;
        b->window->clientIdle = windowIdle;
    }
    bindings()[process] = std::move(b);
}

void RTASReleaseViewPort(CProcess* process) {
    if (process) closeWindow(process);
}
