#pragma once
// Base of every VG control: palette, texts, font fitting, the drawing cycle and the mouse rules.
#include <cstdint>

#include "KTLDrawContext.h"
#include "vstgui.h"

// Any of Shift, Command, Option or Control.
constexpr long kVGModifierMask = 0x78;

class VGControl : public CControl {
public:
    VGControl(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGControl() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    // Copies at most 255 characters; longer texts are cut.
    void setUnitText(const char* text);
    void setLabelText(const char* text);
    const char* getUnitText() const { return unitText; }
    const char* getLabelText() const { return labelText; }

    // Picks the font size at which `sample` fills the box and selects it on `context`.
    void fitFontSize(CDrawContext* context, const char* sample, int boxWidth, int boxHeight);
    // Keeps the font size unless `text` is wider than `roomWidth` at it; then takes the largest
    // smaller size at which it fits. Selects the size on `context`.
    void shrinkFontToFit(CDrawContext* context, const char* text, int roomWidth);
    int32_t getFontSize() const { return fontSize; }
    const CRect& getTextRect() const { return textRect; }

    // Light form: each component halfway to white, opaque. Dark form: each component halved, opaque.
    static CColor lightColor(const CColor& c);
    static CColor darkColor(const CColor& c);

protected:
    // Steps 1-2 and 4-5 of the drawing cycle.
    KTLDrawContext* beginDraw(CDrawContext* context, bool antialias = true);
    void endDraw(CDrawContext* context, COffscreenContext* offscreen);
    // The drag of VGControl::mouse. `target` maps a mouse position (frame coordinates) to a value;
    // with Shift held the value moves 1 / `fineDivisor` as far, from where it stood when the
    // modifiers last changed, so pressing or releasing Shift never jumps.
    template <class Target>
    void dragMouse(CDrawContext* context, CPoint& where, long buttons, Target target, float fineDivisor);
    // The click of the switch-like controls; flips `flag` when given, else the value.
    void toggleMouse(CDrawContext* context, long buttons, bool* flag = nullptr);

    int32_t width;
    int32_t height;
    CRect textRect;
    CColor* palette;
    char unitText[256];
    char labelText[256];
    CRect sizeRect;
    float displayMax = 1.f;
    float displayMin = 0.f;
    int32_t fontId = kNormalFont;
    int32_t fontStyle = 0;
    int32_t fontSize = 12;
};

template <class Target>
void VGControl::dragMouse(CDrawContext* context, CPoint& where, long buttons, Target target, float fineDivisor) {
    if (!bMouseEnabled || !context) return;
    if (buttons == -1) buttons = context->getMouseButtons();
    if (listener && (buttons & kVGModifierMask))
        if (listener->controlModifierClicked(context, this, buttons)) return;
    if (checkDefaultValue(context, buttons)) return;
    if (!(buttons & kLButton)) return;

    float anchor = value;
    long remembered = buttons;
    CPoint pos = where;
    beginEdit();
    for (;;) {
        long b = context->getMouseButtons();
        if (!(b & kLButton)) break;
        const float t = target(pos);
        if (!(b & kShift)) {
            anchor = value;
            value = t;
        } else {
            if (b != remembered) {
                anchor = value;
                remembered = b;
            }
            value = anchor + (t - anchor) / fineDivisor;
        }
        bounceValue();
        if (isDirty() && listener) listener->valueChanged(context, this);
        context->getMouseLocation(pos);
        doIdleStuff();
    }
    endEdit();
}

// Float to int by truncation, saturating, with NaN as 0: drawing never converts out of range.
int32_t vgTrunc(double v);
