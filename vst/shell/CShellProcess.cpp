/*
 * Ties the host's view calls to one custom UI, made by whichever of getViewRect or createView
 * comes first and kept when the port goes away. setViewPort opens and closes that UI; idle,
 * control, highlight and hit-test calls are passed to it while it exists. The library view is
 * followed through a weak token, because it can be deleted before the process is.
 */
#include "CShellProcess.h"

#include <stdexcept>
#include <string>

#include "CShellView.h"

CShellProcess::~CShellProcess() { releaseCustomUI(); }

// The pointer is cleared at the end, so a derived destructor can call this and ~CShellProcess can
// repeat it without effect.
void CShellProcess::releaseCustomUI() {
    // A window the host never closed goes first, while the effect its editor reads is still there.
    if (customUI && GetViewPort()) customUI->close();
    delete customUI;
    customUI = nullptr;
}

void CShellProcess::makeCustomUI() {
    if (!customUI) customUI = newCustomUI();
}

void CShellProcess::readViewRect() {
    if (!customUI) return;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    customUI->getRect(&left, &top, &right, &bottom);
    // getRect fills left, top, right, bottom, while PlugInRect takes top, left, bottom, right.
    viewRect = PlugInRect{top, left, bottom, right};
}

CShellView* CShellProcess::liveView() {
    // An expired token means the view has been deleted, so the stale pointer is dropped before a
    // caller can use it.
    if (view && viewAlive.expired()) view = nullptr;
    return view;
}

void CShellProcess::setViewPort(void* port) {
    CProcess::setViewPort(port);
    if (port) {
        if (customUI) {
            customUI->open(port);  // on this platform the port is the host's window record
            if (CShellView* v = liveView()) v->SetEnable(true);
            customUI->draw(viewRect.left, viewRect.top, viewRect.right, viewRect.bottom);
        }
    } else {
        if (customUI) customUI->close();
        if (CShellView* v = liveView()) v->SetEnable(false);
    }
}

void CShellProcess::getViewRect(PlugInRect* rect) {
    makeCustomUI();
    readViewRect();
    *rect = viewRect;
}

void CShellProcess::doIdle() {
    CProcess::doIdle();
    if (customUI) customUI->idle();
}

int32_t CShellProcess::updateControlGraphic(int32_t index, int32_t value) {
    return customUI ? customUI->setControlValue(index, value) : 0;
}

CCustomView* CShellProcess::createView() {
    try {
        makeCustomUI();
        if (!customUI) return nullptr;
        readViewRect();
        auto container = std::make_unique<CNoResourceView>(GetGroup(), viewRect.right, viewRect.bottom);
        const std::string name = viewName();
        // The default viewName makes this string !NoUIView[('NoID')].
        CCustomView* sub = container->AddSubView(("!" + name + "[('NoID')]").c_str(),
                                                 PlugInRect{0, 0, viewRect.bottom, viewRect.right});
        auto* ui = dynamic_cast<CShellView*>(sub);
        if (!ui) throw std::runtime_error("no " + name + " factory");
        ui->setCustomUI(customUI);
        view = ui;
        viewAlive = ui->liveness();
        // Ownership passes to the caller only here; after an earlier exception the unique_ptr
        // deletes the container.
        return container.release();
    } catch (...) {
        // Nothing half-built stays reachable from the process.
        delete customUI;
        customUI = nullptr;
        view = nullptr;
        viewAlive.reset();
        return nullptr;
    }
}

int32_t CShellProcess::setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) {
    // Control 1 goes to the library's own highlighting, every other index to the custom UI.
    if (index == 1)
        CProcess::setControlHighliteInfo(index, highlighted, colour);
    else if (customUI)
        customUI->setControlHighlight(index, highlighted, colour);
    return 0;
}

int32_t CShellProcess::chooseControl(PlugInPoint where, int32_t* index) {
    *index = 0;
    if (customUI) customUI->getControlIndexFromPoint(where.h, where.v, index);
    return 0;
}
