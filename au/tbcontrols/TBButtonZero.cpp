/*
 * Shows one half of a stacked picture by sliding the whole image behind the control's clip. The
 * control is as wide as the image and half as high; a null image gives a control of size zero that
 * draws nothing.
 */
#include "TBButtonZero.h"

#include "TBDrawing.h"

TBButtonZero::TBButtonZero(TBEditor* editor, long x, long y, CGImageRef img)
    : TBControl(editor, x, y, img ? static_cast<long>(CGImageGetWidth(img)) : 0,
                img ? static_cast<long>(CGImageGetHeight(img) >> 1) : 0, 1, -1) {
    image = img;
    // Without the clip, the half for the other state would show outside the control.
    clipToBounds = true;
    ready = true;
}

void TBButtonZero::mouseDown(long, long) { tbSetRawValue(*this, tbRawValue(*this) == 0 ? 1 : 0); }

void TBButtonZero::mouseTrack(long x, long y) {
    const SInt32 want = tbInside(*this, x, y) ? 1 : 0;
    if (tbRawValue(*this) != want) tbSetRawValue(*this, want);
}

void TBButtonZero::mouseUp(long, long) {}

CGRect TBButtonZero::imageRect(CGRect r, CGFloat imageWidth, SInt32 value) {
    // Quartz y grows upwards: with y = 100 and height 20, value 0 places the image at 80..120, so
    // its upper half fills 100..120.
    const CGFloat y = value == 0 ? r.origin.y - r.size.height : r.origin.y;
    return CGRectMake(r.origin.x, y, imageWidth, 2 * r.size.height);
}

void TBButtonZero::draw(CGContextRef c, unsigned long portBottom) {
    if (!image) return;
    const CGRect r =
        CGRectMake(bounds.left, static_cast<CGFloat>(static_cast<long>(portBottom) - bounds.bottom), width, height);
    CGContextDrawImage(c, imageRect(r, static_cast<CGFloat>(CGImageGetWidth(image)), tbRawValue(*this)), image);
}
