/*
 * Keeps a list of child views and paints them into one cairo surface, either the host window's
 * pixels or an image of its own. Mouse, draw and idle calls come in through callbacks on the host
 * window or hooks given to the editor layer. Damage is gathered as one pending rectangle and as
 * dirty flags on the views, and idle paints both. Views are painted in list order and searched for
 * the mouse in reverse; a modal view is painted on top and takes the mouse alone.
 */
#include "cframe.h"

#include <cairo.h>
#include <tamblor/hostwindow.h>

#include <algorithm>

#include "aeffguieditor.h"

namespace {

void opsIdle(CFrame* f) {
    if (f) f->idle();
}

void opsDraw(CFrame* f, ERect* r) {
    if (!f) return;
    if (r)
        f->drawRect(nullptr, CRect(r->left, r->top, r->right, r->bottom));
    else
        f->draw();
}

VstInt32 opsMouse(CFrame* f, VstInt32 x, VstInt32 y) {
    if (!f) return 0;
    CPoint where(x, y);
    f->mouse(nullptr, where);
    return 1;
}

void opsRelease(CFrame* f) { delete f; }

void installFrameOps() {
    // The VST 2 layer drives frames through these hooks.
    static bool done = false;
    if (done) return;
    // Static, so that the table outlives this call; its address is handed to the editor layer.
    static AEffGUIFrameOps ops{};
    ops.idle = opsIdle;
    ops.draw = opsDraw;
    ops.mouse = opsMouse;
    ops.release = opsRelease;
    AEffGUIEditorSetFrameOps(&ops);
    done = true;
}

void windowMouseDown(void* client, int32_t x, int32_t y) {
    auto* f = static_cast<CFrame*>(client);
    CRect r;
    f->getViewSize(r);
    // Window coordinates become frame coordinates by taking off the frame's origin: with left 10,
    // x = 15 becomes 5.
    CPoint where(x - r.left, y - r.top);
    f->mouse(nullptr, where);
}

void windowDraw(void* client) { static_cast<CFrame*>(client)->draw(); }

void windowIdle(void* client) {
    auto* f = static_cast<CFrame*>(client);
    if (f->getEditor())
        f->getEditor()->idle();
    else
        f->idle();
}

}  // namespace

CFrame::CFrame(const CRect& r, void* window, AEffGUIEditor* editor) : CView(r), pEditor(editor), systemWindow(window) {
    installFrameOps();
    pParentFrame = this;
    if (tamblorIsHostWindow(window)) {
        hostWindow = static_cast<TamblorHostWindow*>(window);
        // Cairo draws straight into this memory without copying it, so the host's pixels must
        // outlive the surface.
        if (hostWindow->pixels && hostWindow->width > 0 && hostWindow->height > 0)
            surface = cairo_image_surface_create_for_data(hostWindow->pixels, CAIRO_FORMAT_ARGB32, hostWindow->width,
                                                          hostWindow->height, hostWindow->stride);
        hostWindow->client = this;
        hostWindow->clientMouseDown = windowMouseDown;
        hostWindow->clientDraw = windowDraw;
        hostWindow->clientIdle = windowIdle;
    }
    if (!surface) {
        // Sized by right and bottom rather than width and height, because createDrawContext shifts
        // drawing by left and top: a frame from 10 to 110 needs 110 columns.
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::clamp<int>(r.right, 0, 32767),
                                             std::clamp<int>(r.bottom, 0, 32767));
        ownSurface = true;
    }
}

CFrame::~CFrame() {
    modalView = nullptr;
    removeAll(true);
    // The hooks are cleared only if they still point here; another frame may have taken over the
    // window since.
    if (hostWindow && hostWindow->client == this) {
        hostWindow->client = nullptr;
        hostWindow->clientMouseDown = nullptr;
        hostWindow->clientDraw = nullptr;
        hostWindow->clientIdle = nullptr;
    }
    if (surface) cairo_surface_destroy(surface);
    pParentFrame = nullptr;
}

bool CFrame::addView(CView* view) {
    // The list stores the pointer without taking a reference, so a view's existing reference
    // passes to the frame. A view listed twice would be forgotten twice on removal.
    if (!view || isChild(view)) return false;
    views.push_back(view);
    view->attached(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    // The view leaves the list before it is told, and forget comes last because it may destroy the
    // view.
    views.erase(it);
    if (modalView == view) modalView = nullptr;
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

bool CFrame::removeAll(bool withForget) {
    modalView = nullptr;
    std::vector<CView*> gone;
    // Swapping empties the member list first, so removal callbacks see no children and cannot
    // disturb this loop.
    gone.swap(views);
    for (CView* v : gone) {
        v->removed(this);
        if (withForget) v->forget();
    }
    return true;
}

bool CFrame::isChild(CView* view) const { return std::find(views.begin(), views.end(), view) != views.end(); }

CView* CFrame::getView(long index) const {
    if (index < 0 || index >= static_cast<long>(views.size())) return nullptr;
    return views[static_cast<size_t>(index)];
}

// The caller owns the returned context and deletes it. Its origin is the frame's top left corner,
// so views draw in frame coordinates.
CDrawContext* CFrame::createDrawContext() {
    auto* ctx = new CDrawContext(this, surface);
    cairo_translate(ctx->getCairo(), size.left, size.top);
    ctx->setClipRect(CRect(0, 0, size.width(), size.height()));
    return ctx;
}

void CFrame::drawView(CDrawContext* context, CView* view) {
    if (!view || !view->isVisible()) return;
    // The previous value is put back afterwards, so a view that draws another one through here
    // becomes the current view again.
    const CView* outer = drawing;
    drawing = view;
    view->draw(context);
    drawing = outer;
}

void CFrame::draw(CDrawContext* context) { drawRect(context, CRect(0, 0, size.width(), size.height())); }

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect) {
    CDrawContext* own = context ? nullptr : createDrawContext();
    CDrawContext* ctx = context ? context : own;
    CRect area = updateRect;
    area.bound(CRect(0, 0, size.width(), size.height()));
    if (!area.isEmpty()) {
        CRect keep;
        ctx->getClipRect(keep);
        CRect clip = area;
        // Narrows the caller's clip rather than replacing it; the original is restored at the end.
        clip.bound(keep);
        ctx->setClipRect(clip);
        CColor fill = ctx->getFillColor();
        ctx->setFillColor(backgroundColor);
        ctx->fillRect(area);
        ctx->setFillColor(fill);
        for (CView* v : views)
            if (v != modalView && v->size.rectOverlap(area)) drawView(ctx, v);
        if (modalView) drawView(ctx, modalView);
        ctx->setClipRect(keep);
    }
    delete own;
    // Only a repaint of the full frame settles the pending damage; after a partial one it stays
    // for idle.
    if (area == CRect(0, 0, size.width(), size.height())) pending = CRect();
}

void CFrame::draw(CView* view) {
    if (!view) return;
    CDrawContext* ctx = createDrawContext();
    drawView(ctx, view);
    // The view may have painted over the modal one, so that goes back on top.
    if (modalView && modalView != view) drawView(ctx, modalView);
    delete ctx;
}

void CFrame::invalidate(const CRect& rect) {
    if (rect.isEmpty()) return;
    if (pending.isEmpty())
        pending = rect;
    else {
        // Damage grows to the bounding box: (0, 0, 10, 10) and (50, 50, 60, 60) become (0, 0, 60,
        // 60), trading some extra painting for a single rectangle.
        pending.left = std::min(pending.left, rect.left);
        pending.top = std::min(pending.top, rect.top);
        pending.right = std::max(pending.right, rect.right);
        pending.bottom = std::max(pending.bottom, rect.bottom);
    }
}

void CFrame::idle() {
    if (!pending.isEmpty()) {
        CRect area = pending;
        pending = CRect();
        drawRect(nullptr, area);
    }
    CDrawContext* ctx = nullptr;
    // An index tested against the current size each round copes with a list that changes during
    // drawing, where an iterator could be left dangling.
    for (size_t i = 0; i < views.size(); ++i) {
        CView* v = views[i];
        if (v == modalView || !v->isDirty()) continue;
        if (!ctx) ctx = createDrawContext();
        drawView(ctx, v);
    }
    if (ctx && modalView) drawView(ctx, modalView);
    delete ctx;
}

bool CFrame::hitTest(const CPoint& where, long /*buttons*/) {
    return CRect(0, 0, size.width(), size.height()).pointInside(where);
}

void CFrame::mouse(CDrawContext* context, CPoint& where, long buttons) {
    // A view may track a drag inside its mouse call; clicks that arrive meanwhile are dropped.
    if (inMouse) return;
    if (buttons == -1) buttons = getCurrentMouseButtons();
    CView* target = nullptr;
    // The modal view gets the click without a hit test, even when it lies outside. Otherwise the
    // search runs backwards, so the view painted last wins.
    if (modalView)
        target = modalView;
    else
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if ((*it)->isVisible() && (*it)->hitTest(where, buttons)) {
                target = *it;
                break;
            }
    if (!target) return;
    inMouse = true;
    CDrawContext* own = context ? nullptr : createDrawContext();
    target->remember();  // a listener may remove the view while it tracks
    target->mouse(context ? context : own, where, buttons);
    target->forget();
    delete own;
    inMouse = false;
    idle();
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const {
    if (!hostWindow) {
        where = CPoint(0, 0);
        return false;
    }
    where = CPoint(hostWindow->mouseX - size.left, hostWindow->mouseY - size.top);
    return true;
}

long CFrame::getCurrentMouseButtons() const {
    if (!hostWindow) return 0;
    long b = 0;
    uint32_t m = hostWindow->modifiers;
    // Control with the left button counts as the right button and is then not reported as kApple
    // as well: left, Control and Shift give kRButton | kShift. Command is what sets kControl.
    bool down = hostWindow->buttons & TAMBLOR_MOUSE_LEFT;
    if (down)
        b |= (m & TAMBLOR_MOD_CONTROL) ? kRButton : kLButton;
    else if (m & TAMBLOR_MOD_CONTROL)
        b |= kApple;
    if (m & TAMBLOR_MOD_SHIFT) b |= kShift;
    if (m & TAMBLOR_MOD_COMMAND) b |= kControl;
    if (m & TAMBLOR_MOD_OPTION) b |= kAlt;
    return b;
}

void CFrame::doIdleStuff() {
    if (hostWindow && hostWindow->advanceMouse) hostWindow->advanceMouse(hostWindow);
    if (pEditor) pEditor->doIdleStuff();
    idle();
}

void CFrame::beginEdit(long tag) {
    if (pEditor) pEditor->beginControlEdit(static_cast<VstInt32>(tag));
}

void CFrame::endEdit(long tag) {
    if (pEditor) pEditor->endControlEdit(static_cast<VstInt32>(tag));
}
