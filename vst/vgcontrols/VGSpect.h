#pragma once
// Spectrum display: up to two channels of spectra as filled outlines in one pane or two mirrored
// panes, per-bin curves over them, a frequency/level readout, and curve drawing with the mouse.
#include <cstdint>
#include <vector>

#include "VGControl.h"

// Filled by the editor, read (never freed) by the display. Spectra are 2 * bins floats in
// half-complex order (real part of bin k at [k], imaginary part at [2 * bins - k]); curves are
// bins floats.
struct VGSpectData {
    int32_t bins;
    int32_t panes;     // 1, or 2 for an upper and a mirrored lower pane
    int32_t channels;  // spectra drawn per pane; below 1 none
    float spectTopDb;
    float spectBottomDb;
    float curveTopDb;
    float curveBottomDb;
    int32_t curveMode;  // 0 editable gain curves, 1 half-complex responses (read-only), else no curves
    int32_t* edited;    // set to 1 after a stroke writes a curve
    float* spectA1;
    float* spectB1;
    float* spectA2;
    float* spectB2;
    float* curve1;
    float* curve2;
    float* overlay1;  // null: no second curve set
    float* overlay2;
    float* gain;
    float* norm;  // may be null
    float* scale1;
    float* scale2;
    int32_t* rotation;  // curve index of bin k is (k + rotation) mod bins
    int32_t* logScale;  // non-zero: 8-octave logarithmic frequency axis
    float sampleRate;
};

class VGSpect : public VGControl {
public:
    VGSpect(const CRect& size, CControlListener* listener, long tag, CColor* palette, VGSpectData* data);
    ~VGSpect() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void setReciprocal(bool r) {
        reciprocal = r;
        setDirty();
    }

    // Read access to the scales, for tests and tools.
    int32_t getPaneCount() const { return paneCount; }
    int32_t getRows() const { return rows; }
    const std::vector<float>& getSpectRowPower() const { return spectRowPower; }
    const std::vector<float>& getCurveRowPower() const { return curveRowPower; }
    const std::vector<int32_t>& getBinToPixel() const { return binToPixel; }
    const std::vector<int32_t>& getPixelToBin() const { return pixelToBin; }
    float getPixelsPerBin() const { return pixelsPerBin; }
    const std::vector<CPoint>& getOutline1() const { return outline1; }
    const std::vector<CPoint>& getOutline2() const { return outline2; }

protected:
    void buildScales();
    bool scalesStale() const;
    int32_t binX(int32_t k, bool logAxis) const;
    int32_t binAtX(int32_t x, bool logAxis) const;
    int32_t curveIndex(int32_t k) const;
    float curveValue(const float* curve, int32_t k, float s) const;
    void drawCurve(KTLDrawContext* oc, const float* curve, const float* scale, bool lowerPane, bool logAxis);
    void drawReadout(CDrawContext* context, KTLDrawContext* oc, bool logAxis);

    bool reciprocal = false;
    int32_t paneLeft = 0, paneTop = 0, paneRight = 0, paneSplit = 0;
    int32_t lowerLeft = 0, lowerTop = 0, lowerRight = 0, paneBottom = 0;
    VGSpectData* data;
    int32_t paneCount = 0;
    std::vector<CPoint> outline1;
    std::vector<CPoint> outline2;
    std::vector<float> spectRowPower;
    std::vector<float> curveRowPower;
    std::vector<int32_t> binToPixel;
    std::vector<int32_t> pixelToBin;
    float pixelsPerBin = 0.f;

    // What the scales were built for.
    int32_t bins = 0;
    int32_t rows = 0;
    std::vector<CPoint> curvePoints;
};
