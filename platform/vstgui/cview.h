#pragma once
// Views and controls. A frame owns the views added to it: it releases them (forget) when it is
// deleted or when they are removed.
#include "cdrawcontext.h"
#include "cgeometry.h"

class CBitmap;
class CControl;
class CFrame;

class CReferenceCounter {
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember() { ++references; }
    // Drops one reference; the object deletes itself with the last one.
    void forget() {
        if (--references <= 0) delete this;
    }
    long getNbReference() const { return references; }

private:
    long references = 1;
};

class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    virtual void draw(CDrawContext* context);
    // A click at `where` (frame coordinates); buttons -1 means "read them now".
    virtual void mouse(CDrawContext* context, CPoint& where, long buttons = -1);

    virtual void setDirty(bool val = true) { bDirty = val; }
    virtual bool isDirty() const { return bDirty; }

    virtual bool hitTest(const CPoint& where, long buttons = -1);
    void setMouseEnabled(bool enable = true) { bMouseEnabled = enable; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const {
        rect = mouseableArea;
        return rect;
    }
    void setVisible(bool state) { bVisible = state; }
    bool isVisible() const { return bVisible; }

    virtual void setViewSize(const CRect& rect);
    CRect& getViewSize(CRect& rect) const {
        rect = size;
        return rect;
    }
    long getWidth() const { return size.width(); }
    long getHeight() const { return size.height(); }

    CFrame* getFrame() const { return pParentFrame; }
    virtual bool attached(CFrame* frame);
    virtual bool removed(CFrame* frame);

    // Lets the host and the frame run during a mouse drag (and moves a scripted mouse on).
    void doIdleStuff();
    // Redraws the view in its frame's window now.
    virtual void redraw();

    CRect size;
    CRect mouseableArea;

protected:
    CFrame* pParentFrame = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bVisible = true;
};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // Offered a click that carries a modifier; non-zero means the listener handled it.
    virtual long controlModifierClicked(CDrawContext* /*context*/, CControl* /*control*/, long /*button*/) { return 0; }
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0, CBitmap* background = nullptr);
    ~CControl() override;

    // Values are stored as given, not clamped (meters show levels above 1).
    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    void setOldValue(float val) { oldValue = val; }
    float getOldValue() const { return oldValue; }

    // Clamps the value into [min, max].
    virtual void bounceValue();
    // Exactly left button + kControl (Command-click) resets to the default value, telling the
    // listener when that changed the value; answers whether it did the reset.
    virtual bool checkDefaultValue(CDrawContext* context, long button);

    // Dirty when setDirty(true) was called or the value moved since the last setDirty(false).
    bool isDirty() const override;
    void setDirty(bool val = true) override;

    // Start and end of an edit gesture, passed through the frame to its editor.
    virtual void beginEdit();
    virtual void endEdit();

    void setTag(long val) { tag = val; }
    long getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }

protected:
    CControlListener* listener;
    long tag;
    float value = 0.f;
    float oldValue = 0.f;
    float defaultValue = 0.5f;
    float vmin = 0.f;
    float vmax = 1.f;
    CBitmap* pBackground = nullptr;
};
