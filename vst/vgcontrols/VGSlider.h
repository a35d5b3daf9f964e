#pragma once
// Horizontal slider: caption at the left, the value in the display range with its unit at the right.
#include "VGControl.h"

class VGSlider : public VGControl {
public:
    VGSlider(const CRect& size, CControlListener* listener, long tag, CColor* palette);
    ~VGSlider() override;

    void draw(CDrawContext* context) override;
    // Drags along the track; Shift moves a tenth as fast.
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void setValueMax(float v) {
        displayMax = v;
        setDirty();
    }
    void setValueMin(float v) {
        displayMin = v;
        setDirty();
    }
    float getValueMax() const { return displayMax; }
    float getValueMin() const { return displayMin; }

    // The right-hand text, "%4.2f %s" of the displayed value and the unit.
    void valueText(char* out, size_t size) const;
    int32_t getTrackLeft() const { return trackLeft; }
    int32_t getTrackRight() const { return trackRight; }

protected:
    // The value under local position x, unclamped.
    float positionValue(int32_t x) const;

    int32_t trackLeft;
    int32_t trackRight;
};
