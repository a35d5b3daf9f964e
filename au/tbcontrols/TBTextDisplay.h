/*
 * A control that keeps its own copies of the text and font name and formats numbers into the text
 * before drawing.
 */
#pragma once
// Text read-out drawn with Quartz; bound, it shows its parameter in milliseconds.
#include <cstddef>

#include "TBColor.h"
#include "TBControl.h"

class TBTextDisplay : public TBControl {
public:
    TBTextDisplay(TBEditor* editor, long x, long y, long width, long height, TBColor textColor, TBColor fillColor,
                  TBColor frameColor, const char* fontName, float fontSize, long alignment, long parameterID);
    ~TBTextDisplay() override;

    void setText(const char* text);
    void setText_dB(float value);
    void setText_int(long value);

    void draw(CGContextRef context, unsigned long portBottom) override;

    static void formatDb(float value, char* out, size_t outSize);

    TBColor textColor;
    TBColor fillColor;
    TBColor frameColor;
    float fontSize;
    // 1 centres, 2 aligns right, any other value aligns left.
    SInt32 alignment;
    // This array and text are 256 bytes each, allocated in the constructor and freed in the
    // destructor.
    char* fontName;
    char* text;
};
