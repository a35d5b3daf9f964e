#pragma once
// Round phase scope (goniometer): the stereo history drawn as mid against side, so in-phase
// material stands vertical, with a dot that follows the figure's mean direction.
#include "VGControl.h"

class VGOrvane : public VGControl {
public:
    // `left` and `right` are the effect's histories of `length` samples, read at every draw.
    VGOrvane(const CRect& size, CControlListener* listener, long tag, CColor* palette, float* left, float* right,
             long length);
    ~VGOrvane() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    // Where the histories are now (an effect's histories may move between blocks).
    void setHistories(float* left, float* right) {
        samplesL = left;
        samplesR = right;
    }
    // How many of the oldest history samples the trace draws; never more than the histories hold.
    void setSamples(float count);
    int32_t getDisplaySamples() const { return displaySamples; }
    float getNeedleAngle() const { return needleAngle; }
    const CRect& getInnerRect() const { return innerRect; }
    int32_t getGuideLeft() const { return guideLeft; }
    int32_t getGuideTop() const { return guideTop; }
    int32_t getGuideRight() const { return guideRight; }
    int32_t getGuideBottom() const { return guideBottom; }

protected:
    CRect innerRect;
    int32_t guideLeft = 0, guideTop = 0, guideRight = 0, guideBottom = 0;
    int32_t displaySamples = 0;
    float* samplesL;
    float* samplesR;
    float needleAngle = 0.f;
    int32_t length;
};
