/*
 * Narrows the offscreen drawing interface to the calls the controls make, each forwarded unchanged
 * to the base class. It adds no state, so colours, font, pen position and line width live in the
 * base and stay set until the next call changes them. Style and alignment arrive as plain
 * integers.
 */
#pragma once
// The offscreen context every VG control draws into before the picture is copied to the window.
#include "vstgui.h"

class KTLDrawContext : public COffscreenContext {
public:
    KTLDrawContext(CFrame* frame, long width, long height, const CColor background);
    ~KTLDrawContext() override;

    void setLineWidth(int width) { COffscreenContext::setLineWidth(width); }
    void setFillColor(const CColor color) { COffscreenContext::setFillColor(color); }
    void setFrameColor(const CColor color) { COffscreenContext::setFrameColor(color); }
    void setFont(long fontID, long size, long style) { COffscreenContext::setFont(fontID, size, style); }
    void setFontColor(const CColor color) { COffscreenContext::setFontColor(color); }
    // The integer is cast to the library's alignment type unchecked, so pass one of its constants,
    // such as kCenterText.
    void drawString(const char* text, const CRect& rect, short opaque, int alignment) {
        COffscreenContext::drawString(text, rect, opaque, static_cast<CHoriTxtAlign>(alignment));
    }
    void moveTo(const CPoint& point) { COffscreenContext::moveTo(point); }
    void lineTo(const CPoint& point) { COffscreenContext::lineTo(point); }
    // The style is cast the same way and must be a valid CDrawStyle value.
    void drawArc(const CRect& rect, float startAngle, float endAngle, int style) {
        COffscreenContext::drawArc(rect, startAngle, endAngle, static_cast<CDrawStyle>(style));
    }
    void drawEllipse(const CRect& rect) { COffscreenContext::drawEllipse(rect); }
    void fillEllipse(const CRect& rect) { COffscreenContext::fillEllipse(rect); }
    void drawRect(const CRect& rect) { COffscreenContext::drawRect(rect); }
    void fillRect(const CRect& rect) { COffscreenContext::fillRect(rect); }
};
