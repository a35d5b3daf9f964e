/*
 * Shows spectra as filled outlines in one or two panes, with level curves and a text read-out over
 * them, and lets the mouse draw a curve straight into the shared data. Lookup tables turn pixels
 * into bins and rows into powers; drawing and dragging both rebuild them when the pane or bin
 * count has changed, before anything is indexed. The lower pane is a mirror image of the upper
 * one, with its base on the dividing line and its strongest row at the bottom edge. Drawing turns
 * curve values into rows, and dragging applies the inverse formula.
 */
#include "VGSpect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Any pane count but 2 is laid out as one pane, so no count divides by zero.
int32_t layoutPanes(int32_t panes) { return panes == 2 ? 2 : 1; }

// The first row whose level the power exceeds, or n (the pane's base) when there is none.
int32_t rowOf(float power, const std::vector<float>& table, int32_t n) {
    // The search expects the powers to fall from row to row. The comparison is false for a power
    // that is not a number, so such a bin lands on the base.
    n = std::min<int32_t>(n, static_cast<int32_t>(table.size()));
    for (int32_t i = 0; i < n; ++i)
        if (power > table[static_cast<size_t>(i)]) return i;
    return std::max(n, 0);
}

// Power of bin k of a half-complex array of 2n values.
float binPower(const float* s, int32_t k, int32_t n) {
    // Bin 0 stands alone, since its partner would be index 2n, one past the end. With n = 8, bin 3
    // pairs s[3] with s[13].
    if (k == 0) return s[0] * s[0];
    return s[k] * s[k] + s[2 * n - k] * s[2 * n - k];
}

// num / den, where a zero divisor gives what IEEE division would (a positive quotient
// becomes infinite, i.e. the top row) without dividing.
float ratio(float num, float den) {
    if (den != 0.f) return num / den;
    return num > 0.f ? INFINITY : 0.f;
}

}  // namespace

// The data pointer must not be null: it is read here at once, and again at each draw and press.
VGSpect::VGSpect(const CRect& size, CControlListener* listener, long tag, CColor* palette, VGSpectData* d)
    : VGControl(size, listener, tag, palette), data(d) {
    paneCount = data->panes;
    buildScales();
}

VGSpect::~VGSpect() = default;

// Only the pane and bin counts are compared, so new dB limits alone cause no rebuild. The bin
// count is limited as in buildScales; otherwise a negative one would look stale forever.
bool VGSpect::scalesStale() const { return data->panes != paneCount || std::max<int32_t>(data->bins, 0) != bins; }

void VGSpect::buildScales() {
    const int32_t N = std::max<int32_t>(data->bins, 0);
    const int32_t W = std::max<int32_t>(width, 0);
    const int32_t H = std::max<int32_t>(height, 0);
    paneCount = data->panes;
    bins = N;
    rows = H / layoutPanes(data->panes);
    // The lower pane of an odd height has one row more than the upper one.
    const int32_t tableRows = std::max({rows, H - rows, 1});

    // Fresh tables for the new layout (the old ones go with the assignment).
    outline1.assign(static_cast<size_t>(N) + 1, CPoint(0, 0));
    // An outline has N + 1 points: a start on the base at the left, bins 0 to N - 2, and an end on
    // the base at the right.
    outline2.assign(static_cast<size_t>(N) + 1, CPoint(0, 0));
    curvePoints.assign(static_cast<size_t>(N), CPoint(0, 0));

    // The logarithmic axis spans 8 octaves, from bin N / 256 at the left edge up towards N at the
    // right. With N = 1024 and W = 512, pixel 0 is bin 4 and pixel 256 is bin 64.
    pixelToBin.assign(static_cast<size_t>(W), 0);
    for (int32_t i = 0; i < W; ++i)
        pixelToBin[static_cast<size_t>(i)] =
            vgTrunc(static_cast<float>(N) * powf(2.f, 8.f * static_cast<float>(i) / static_cast<float>(W)) / 256.f);

    // This is the inverse mapping. Bin 0 keeps pixel 0 because its logarithm is not finite, and
    // bins below N / 256 get negative positions, left of the pane.
    binToPixel.assign(static_cast<size_t>(N), 0);
    for (int32_t k = 1; k < N; ++k)
        binToPixel[static_cast<size_t>(k)] = vgTrunc(std::log10(256.0 * k / N) * (W * 0.125) / std::log10(2.0));

    // Rows are stored as powers so that drawing needs no logarithm per bin. From 0 dB to -100 dB
    // over 200 rows the step is 0.5 dB, and row 20 holds 10^-1 = 0.1.
    auto scale = [&](std::vector<float>& table, float top, float bottom) {
        table.assign(static_cast<size_t>(tableRows), 0.f);
        const float step = rows > 0 ? (top - bottom) / static_cast<float>(rows) : 0.f;
        for (int32_t i = 0; i < tableRows; ++i)
            table[static_cast<size_t>(i)] = powf(10.f, (top - step * static_cast<float>(i)) * 0.1f);
    };
    scale(spectRowPower, data->spectTopDb, data->spectBottomDb);
    scale(curveRowPower, data->curveTopDb, data->curveBottomDb);

    pixelsPerBin = N > 0 ? static_cast<float>(W) / static_cast<float>(N) : 0.f;
}

int32_t VGSpect::binX(int32_t k, bool logAxis) const {
    if (logAxis) return binToPixel[static_cast<size_t>(k)];
    return vgTrunc(static_cast<float>(k) * pixelsPerBin);
}

int32_t VGSpect::binAtX(int32_t x, bool logAxis) const {
    if (logAxis) {
        if (pixelToBin.empty()) return 0;
        x = std::clamp<int32_t>(x, 0, static_cast<int32_t>(pixelToBin.size()) - 1);
        return pixelToBin[static_cast<size_t>(x)];
    }
    // The linear result is not limited to the bins, so callers limit x or the bin themselves;
    // without bins the answer is 0 and nothing is divided.
    return pixelsPerBin > 0.f ? vgTrunc(static_cast<float>(x) / pixelsPerBin) : 0;
}

int32_t VGSpect::curveIndex(int32_t k) const {
    const int64_t r = data->rotation ? *data->rotation : 0;
    // With 512 bins and a rotation of 5, bin 510 reads index 3; with -3, bin 1 gives -2 and then
    // 510. The sum is taken in 64 bits so it cannot overflow, and bins must be above zero, which
    // both callers ensure.
    int64_t j = (static_cast<int64_t>(k) + r) % bins;
    if (j < 0) j += bins;  // a negative rotation counts backwards, never before the array
    return static_cast<int32_t>(j);
}

float VGSpect::curveValue(const float* curve, int32_t k, float s) const {
    const float g = data->gain ? *data->gain : 1.f;
    // Mode 1 reads the curve as a half-complex array and takes its power without rotation or norm.
    // Otherwise the curve holds one factor per bin, and the norm is looked up at the same rotated
    // index.
    if (data->curveMode == 1) {
        const float P = binPower(curve, k, bins);
        return reciprocal ? ratio(s * g, P) : P * g * s;
    }
    const int32_t j = curveIndex(k);
    const float c = curve[j];
    if (data->norm) {
        const float d = data->norm[j];
        return reciprocal ? ratio(s * g, c * d) : c * d * g * s;
    }
    // The drag in mouse solves these same formulas for the curve value, so a change here needs its
    // counterpart there.
    return reciprocal ? ratio(s * g, c) : g * c * s;
}

void VGSpect::drawCurve(KTLDrawContext* oc, const float* curve, const float* scalePtr, bool lowerPane, bool logAxis) {
    if (!curve || bins < 1) return;
    const float s = scalePtr ? *scalePtr : 1.f;
    const int32_t n = lowerPane ? height - paneSplit : rows;
    for (int32_t k = 0; k < bins; ++k) {
        const int32_t r = rowOf(curveValue(curve, k, s), curveRowPower, n);
        // Rows of the lower pane count up from the bottom edge: in a height of 200, row 10 is
        // drawn at y = 10 above and y = 190 below.
        curvePoints[static_cast<size_t>(k)] = CPoint(binX(k, logAxis), lowerPane ? height - r : r);
    }
    oc->polyLine(curvePoints.data(), bins);
}

void VGSpect::drawReadout(CDrawContext* context, KTLDrawContext* oc, bool logAxis) {
    if (!context) return;
    CPoint m;
    context->getMouseLocation(m);
    if (!size.pointInside(m)) return;
    const int32_t W = width, H = height;
    const int32_t mx = std::clamp<int32_t>(m.h - size.left, 0, std::max(W - 1, 0));
    const int32_t my = m.v - size.top;
    const int32_t bin = binAtX(mx, logAxis);
    const float freq = bins > 0 ? static_cast<float>(bin) * data->sampleRate / static_cast<float>(bins * 2) : 0.f;
    auto level = [&](int32_t row) {
        // The row is limited to the table before indexing; the small constant added below keeps
        // the logarithm finite, with a floor near -110 dB.
        row = std::clamp<int32_t>(row, 0, std::max(rows - 1, 0));
        return 10.f * std::log10(1e-11f + curveRowPower[static_cast<size_t>(row)]);
    };
    const CColor textColor = lightColor(palette[2]);
    auto put = [&](const char* text, CRect strip) {
        fitFontSize(oc, text, strip.width(), strip.height());
        oc->setFontColor(textColor);
        strip.bottom -= 2;
        oc->drawString(text, strip, 0, kCenterText);
    };
    char text[160];
    if (data->panes != 2) {
        std::snprintf(text, sizeof text, "channel 1   %5.2f Hz   %4.2f dB", freq, level(my));
        put(text, CRect(0, 0, W, H / 16));
        return;
    }
    const CRect top(0, 0, W, paneSplit / 8);
    const CRect bottom(0, H - (H - paneSplit) / 8, W, H);
    if (my < paneSplit) {
        std::snprintf(text, sizeof text, "channel 1   %5.2f Hz   %4.2f dB", freq, level(my));
        put(text, top);
        put("channel 2", bottom);
    } else if (my > paneSplit) {
        put("channel 1", top);
        // H - my undoes the mirroring of the lower pane. On the dividing line itself neither pane
        // shows a reading.
        std::snprintf(text, sizeof text, "channel 2   %5.2f Hz   %4.2f dB", freq, level(H - my));
        put(text, bottom);
    } else {
        put("channel 1", top);
        put("channel 2", bottom);
    }
}

void VGSpect::draw(CDrawContext* context) {
    KTLDrawContext* oc = beginDraw(context);
    const int32_t W = width, H = height;
    const CColor* p = palette;
    const int32_t g = layoutPanes(data->panes);
    paneLeft = 0;
    paneTop = 0;
    paneRight = W;
    paneSplit = H / g;
    lowerLeft = 0;
    lowerTop = H / g;
    lowerRight = W;
    paneBottom = H;
    // This has to come before rows, bins or a table is used below, because the data may have
    // changed its counts since the last draw.
    if (scalesStale()) buildScales();
    oc->setLineWidth(1);
    oc->setFillColor(CColor{240, 240, 240, 255});
    oc->setFrameColor(kBlackCColor);
    oc->fillRect(CRect(0, 0, W, H));
    oc->drawRect(CRect(0, 0, W, H));

    const bool logAxis = data->logScale && *data->logScale != 0;
    const int32_t N = bins;
    if (data->channels >= 1 && (data->panes == 1 || data->panes == 2) && N >= 1) {
        for (int pane = 0; pane < data->panes; ++pane) {
            const bool lower = pane == 1;
            const float* s1 = lower ? data->spectB1 : data->spectA1;
            const float* s2 = data->channels > 1 ? (lower ? data->spectB2 : data->spectA2) : nullptr;
            // One pane stands on the bottom edge; two panes share the dividing line as their base.
            const int32_t base = lower ? paneSplit : (data->panes == 1 ? paneBottom : paneSplit);
            const int32_t n = lower ? H - paneSplit : rows;
            auto build = [&](std::vector<CPoint>& out, const float* S) {
                out[0] = CPoint(0, base);
                // The last bin is left out: its place in the outline belongs to the closing point
                // on the right edge.
                for (int32_t k = 0; k + 1 < N; ++k) {
                    const int32_t r = rowOf(binPower(S, k, N), spectRowPower, n);
                    out[static_cast<size_t>(k) + 1] = CPoint(binX(k, logAxis), lower ? H - r : r);
                }
                out[static_cast<size_t>(N)] = CPoint(W, base);
            };
            if (s1) build(outline1, s1);
            if (s2) build(outline2, s2);
            if (s1) {
                oc->setFillColor(lightColor(p[1]));
                oc->drawPolygon(outline1.data(), N + 1, kDrawFilled);
            }
            // Both fills go down before either line, and the second is partly transparent, so the
            // first channel stays visible beneath it.
            if (s2) {
                CColor c = lightColor(p[0]);
                c.alpha = 192;
                oc->setFillColor(c);
                oc->drawPolygon(outline2.data(), N + 1, kDrawFilled);
            }
            if (s1) {
                oc->setFrameColor(p[1]);
                oc->polyLine(outline1.data(), N + 1);
            }
            if (s2) {
                oc->setFrameColor(p[0]);
                oc->polyLine(outline2.data(), N + 1);
            }
        }
    }

    if (data->curveMode == 0 || data->curveMode == 1) {
        const bool two = data->panes == 2;
        oc->setFrameColor(CColor{255, p[2].green, p[2].blue, 192});
        drawCurve(oc, data->curve1, data->scale1, false, logAxis);
        if (two) drawCurve(oc, data->curve2, data->scale2, true, logAxis);
        if (data->overlay1) {
            oc->setFrameColor(CColor{p[2].red, p[2].green, 255, 192});
            // The overlay uses the scale of the curve it accompanies, so the two can be compared
            // directly.
            drawCurve(oc, data->overlay1, data->scale1, false, logAxis);
            if (two) drawCurve(oc, data->overlay2, data->scale2, true, logAxis);
        }
    }

    // The read-out comes last so that its text lies on top of the spectra and curves.
    drawReadout(context, oc, logAxis);
    endDraw(context, oc);
}

void VGSpect::mouse(CDrawContext* context, CPoint& where, long buttons) {
    if (!context || data->curveMode == 1 || !bMouseEnabled || !(buttons & kLButton)) return;
    const int32_t W = width, H = height;
    const bool two = data->panes == 2;
    paneSplit = H / layoutPanes(data->panes);
    if (scalesStale()) buildScales();
    // These minimum sizes keep the limits in the loop in order: half - 1 is at least 1 only from a
    // height of 4, and std::clamp needs its lower bound not to exceed the upper.
    if (bins < 1 || W < 1 || H < (two ? 4 : 2)) return;

    const bool logAxis = data->logScale && *data->logScale != 0;
    const int32_t N = bins;
    const int32_t half = H / 2;
    const int32_t lastRow = static_cast<int32_t>(curveRowPower.size()) - 1;
    auto binUnder = [&](int32_t x) { return std::clamp<int32_t>(binAtX(x, logAxis), 0, N - 1); };

    int32_t b0 = binUnder(where.h - size.left);
    int32_t r0 = where.v - size.top;
    // The pane is chosen at the press and kept for the whole drag; a pointer that strays into the
    // other pane is held at the edge of this one.
    const bool lowerPane = two && std::clamp<int32_t>(r0, 1, H - 1) >= half;
    float* curve = lowerPane ? data->curve2 : data->curve1;
    const float* scalePtr = lowerPane ? data->scale2 : data->scale1;

    beginEdit();
    // The drag lasts while the buttons stay exactly as they were, so pressing or releasing a
    // modifier ends it too.
    const long pressState = buttons;
    bool firstPass = true;
    CPoint pos = where;
    for (;;) {
        const int32_t b1 = binUnder(std::clamp<int32_t>(pos.h - size.left, 0, W - 1));
        int32_t r1 = std::clamp<int32_t>(pos.v - size.top, 1, H - 1);
        if (two) {
            if (!lowerPane) {
                r1 = std::min(r1, half - 1);
                if (firstPass && (r0 < 1 || r0 > half - 1)) r0 = r1;
            } else {
                // The lower pane is mirrored back to table rows: with a height of 200, y = 170
                // becomes row 30.
                r1 = std::clamp<int32_t>(H - r1, 1, half - 1);
                if (firstPass) {
                    const int32_t paneRow = H - r0;  // rows of the lower pane count up from the bottom
                    r0 = (paneRow < 1 || paneRow > half - 1) ? r1 : paneRow;
                }
            }
        }
        r0 = std::clamp<int32_t>(r0, 0, lastRow);
        r1 = std::clamp<int32_t>(r1, 0, lastRow);

        // A move within one bin writes nothing, which also keeps hi - lo from being zero in the
        // step.
        if (b0 != b1 && curve) {
            const int32_t lo = std::min(b0, b1), hi = std::max(b0, b1);
            // The powers are matched to the lower and upper bin whichever way the mouse went.
            // Values between them are linear in power, not in dB: from 1.0 at bin 10 to 0.2 at bin
            // 14, bin 12 gets 0.6.
            const float pLo = curveRowPower[static_cast<size_t>(b0 < b1 ? r0 : r1)];
            const float pHi = curveRowPower[static_cast<size_t>(b0 < b1 ? r1 : r0)];
            const float step = (pHi - pLo) / static_cast<float>(hi - lo);
            const float g = data->gain ? *data->gain : 1.f;
            const float s = scalePtr ? *scalePtr : 1.f;
            for (int32_t i = lo; i <= hi; ++i) {
                const float P = pLo + step * static_cast<float>(i - lo);
                const int32_t j = curveIndex(i);
                const float d = data->norm ? data->norm[j] : 1.f;
                // This solves curveValue for the curve. With g * s = 2, d = 1 and P = 0.5 the
                // plain form stores 0.25 and the reciprocal form 4, and each draws at power 0.5
                // again.
                const float num = reciprocal ? g * s : P;
                const float den = reciprocal ? P * d : g * s * d;
                // A zero factor has no curve value that would draw at this row: leave the bin.
                if (den == 0.f) continue;
                curve[j] = num / den;
            }
            if (data->edited) *data->edited = 1;
        }
        setDirty(true);
        // The listener is told on each pass, even when no bin was written.
        if (listener) listener->valueChanged(context, this);
        context->getMouseLocation(pos);
        doIdleStuff();
        if (context->getMouseButtons() != pressState) {
            endEdit();
            return;
        }
        // The next segment starts where this one ended, so a fast drag skips no bins.
        r0 = r1;
        b0 = b1;
        firstPass = false;
    }
}
