#pragma once
// The frame: the root view of an editor, attached to a host window whose surface it draws into
// and whose mouse it reads.
#include <vector>

#include "cview.h"

class AEffGUIEditor;
typedef struct TamblorHostWindow TamblorHostWindow;

class CFrame : public CView {
public:
    // `systemWindow` is the host's TamblorHostWindow (anything else, or null, gives a frame that
    // draws into an image of its own); `editor` may be null.
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor = nullptr);
    ~CFrame() override;

    bool addView(CView* view);
    bool removeView(CView* view, bool withForget = true);
    bool removeAll(bool withForget = true);
    bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(views.size()); }
    CView* getView(long index) const;

    // Paints the background and every view.
    void draw(CDrawContext* context = nullptr) override;
    void draw(CView* view);
    void drawRect(CDrawContext* context, const CRect& updateRect);
    // Draws the views that are dirty (and whatever invalidate asked for).
    void idle();
    // Asks for `rect` to be painted again at the next idle.
    void invalidate(const CRect& rect);

    // Sends the click to the topmost enabled view under it (the modal view, when there is one).
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    bool hitTest(const CPoint& where, long buttons = -1) override;

    void setBackgroundColor(const CColor color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }

    void setModalView(CView* view) { modalView = view; }
    CView* getModalView() const { return modalView; }

    bool getCurrentMouseLocation(CPoint& where) const;
    long getCurrentMouseButtons() const;

    // One step of the host's idle inside a drag: moves a scripted mouse on, runs the editor's
    // doIdleStuff and draws what is dirty.
    void doIdleStuff();
    void beginEdit(long tag);
    void endEdit(long tag);

    AEffGUIEditor* getEditor() const { return pEditor; }
    void* getSystemWindow() const { return systemWindow; }
    TamblorHostWindow* getHostWindow() const { return hostWindow; }
    // The view whose draw is running, null between draws.
    const CView* getViewBeingDrawn() const { return drawing; }
    // A context on the window surface, for the caller to delete.
    CDrawContext* createDrawContext();
    cairo_surface_t* getSurface() const { return surface; }

private:
    void drawView(CDrawContext* context, CView* view);

    std::vector<CView*> views;
    AEffGUIEditor* pEditor = nullptr;
    void* systemWindow = nullptr;
    TamblorHostWindow* hostWindow = nullptr;
    cairo_surface_t* surface = nullptr;  // the window's pixels, or our own image
    bool ownSurface = false;
    CColor backgroundColor = kWhiteCColor;
    CView* modalView = nullptr;
    const CView* drawing = nullptr;
    CRect pending;  // area to repaint at the next idle
    bool inMouse = false;
};
