#pragma once
// A TB control drawn with QuickDraw into its own offscreen world at `scale` times its size, over
// the editor's star field, and copied down onto its rectangle.
#include "TBControl.h"

// The log argument a group-A build passes last to the TBQDControl constructor:
// TBQDControl(editor, x, y, w, h, max, id, 3.0f TB_QD_LOG(0)).
#ifndef TB_QD_LOG
#ifdef TAMBLOR_TB_LOG_MAPPING
#define TB_QD_LOG(log) , (log)
#else
#define TB_QD_LOG(log)
#endif
#endif

class TBQDControl : public TBControl {
public:
#ifdef TAMBLOR_TB_LOG_MAPPING
    TBQDControl(TBEditor* editor, long x, long y, long width, long height, long maximum, long parameterID, float scale,
                long log);
#else
    TBQDControl(TBEditor* editor, long x, long y, long width, long height, long maximum, long parameterID, float scale);
#endif
    ~TBQDControl() override;

    void draw(CGContextRef context, unsigned long portBottom) override;
    virtual void drawQD();

    void setValueMax(float v) { valueMax = v; }
    void setValueMin(float v) { valueMin = v; }
    float getValueMax() const { return valueMax; }
    float getValueMin() const { return valueMin; }
    void setLabelStr(const char* text);
    void setNameStr(const char* text);
    CGRect getCGBoundsRect();
    // Shrinks fontSize to the largest size at which the string fits the width and one line the
    // height (measured at size 128) and sets it as the text size.
    void adjustFontSize(ConstStr255Param s, long width, long height);
    // Keeps fontSize unless the text is wider than `width` at it; then takes the largest smaller
    // size at which it fits. Sets the text size either way.
    void shrinkFontToFit(const char* text, short length, long width);
    // Paints the window behind the control: its background and the editor's stars.
    void drawBG();

    RgnHandle clipRegion = nullptr;
    float scale;
    float valueMax = 0, valueMin = 0;
    Rect offscreenRect{0, 0, 0, 0};
    RGBColor backColor{0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor foreColor{0, 0, 0};
    char valueText[256] = {};
    Str255 labelStr = {};
    Str255 nameStr = {};
    SInt16 fontSize = 128;
    GWorldPtr offscreen = nullptr;
    SInt32 subclassState = 0;
    SInt32 mouseIsDown = 0;
    CGrafPtr savedPort = nullptr;
    RgnHandle savedClip = nullptr;
    GDHandle savedDevice = nullptr;

private:
    void init(long parameterID);
};
